#pragma once
// The instruments' classes as the program builds them: the factories that
// the application object takes (the generator, oscilloscope and recorder
// with their frames, views, control centres and panes). The program and its
// whole-program tests build the same application from this one table.

#include "app/CVelmApp.h"

InstrumentParts ProgramParts();
