#pragma once
// SIGTERM and SIGINT end the program the way closing its main window does:
// the signal only wakes the event loop, which closes open modal boxes and
// then the application's main window (or quits when there is none yet).
// SIGXFSZ is ignored, so a file-size limit fails the write instead of
// ending the program.

// Installs the handlers (after QApplication exists). False when it could not.
bool InstallTerminationSignals();

// True once SIGTERM or SIGINT arrived and the event loop saw it. From then
// on no new modal box is shown, and a message loop that had not started yet
// closes the main window at once.
bool TerminationRequested();
