/*
 * Fills the sin(x)/x table once, at construction.
 */
#include "dsp/SbqNeichaCalCenter.h"

#include "dsp/Spectrum.h"

SbqNeichaCalCenter::SbqNeichaCalCenter() { MakeSincTable(sinc); }
