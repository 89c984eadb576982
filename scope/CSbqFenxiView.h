#pragma once
// The oscilloscope's analysis view. (Its plot and processing come with the
// oscilloscope's own work.)

#include "framework/View.h"

class CSbqFenxiView : public CView {
};
