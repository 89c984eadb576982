#pragma once
// The oscilloscope's entries of the application's class table: its tab view,
// document, frame and views, and how the application creates, shows and
// closes its frame. The program, its tests and benchmarks all take them from
// here.

struct InstrumentParts;

void SetOscilloscopeParts(InstrumentParts* parts);
