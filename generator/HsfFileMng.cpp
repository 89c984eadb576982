#include "generator/HsfFileMng.h"

HsfFileMng::HsfFileMng() : CBasicFileMng(FileTypes("txt", "hex", "wav", "mif")) { InitRoots(); }
