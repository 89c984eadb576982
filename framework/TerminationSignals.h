#pragma once
// SIGTERM and SIGINT end the program the way closing its main window does:
// the signal only wakes the event loop, which closes open menus, modal boxes
// and dialogs, and closes the application's main window (or quits when there
// is none) only once every nested loop they ran has returned, from the
// program's own message loop: nothing is deleted under a running loop.
// SIGXFSZ is ignored, so a file-size limit fails the write instead of
// ending the program.

// Installs the handlers (after QApplication exists). False when it could not.
bool InstallTerminationSignals();

// True once SIGTERM or SIGINT arrived and the event loop saw it. From then
// on no new modal box is shown, and a message loop that had not started yet
// closes the main window at once.
bool TerminationRequested();
