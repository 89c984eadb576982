#include "scope/CSbqRecordWave.h"

bool CSbqRecordWave::LoadTxtFile(const std::string&) { return false; }
