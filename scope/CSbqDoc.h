#pragma once
// The document of the oscilloscope's views (template rows of resource 133).

#include "framework/Document.h"

class CSbqDoc : public CDocument {};
