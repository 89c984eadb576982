#pragma once
// The document of the oscilloscope tab, the recorder and the filter-design
// tab. It holds no data; each view sets its title (the tab label).

#include "framework/Document.h"

class CTorvDoc : public CDocument {};
