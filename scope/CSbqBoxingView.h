#pragma once
// The oscilloscope's waveform view. (Its plot and processing come with the
// oscilloscope's own work.)

#include "framework/View.h"

class CSbqBoxingView : public CView {
};
