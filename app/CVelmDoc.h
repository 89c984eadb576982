#pragma once
// The generator's document. It holds no data: the generator keeps its state
// in its control centre; the view sets the title ("函数发生器").

#include "framework/Document.h"

class CVelmDoc : public CDocument {};
