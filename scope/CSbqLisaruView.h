#pragma once
// The oscilloscope's Lissajous view. (Its plot and processing come with the
// oscilloscope's own work.)

#include "framework/View.h"

class CSbqLisaruView : public CView {
};
