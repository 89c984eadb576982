#pragma once
// The message-box service's handler for the running program: a modal
// QMessageBox on the UI thread; from any other thread the box is queued to
// the UI thread and not waited for (the caller gets IDOK).

#include "platform/MessageBox.h"

class QtMessageBoxHandler : public MessageBoxHandler {
 public:
  int Show(const std::string& text, const std::string& title, unsigned flags, void* owner) override;
};

// Installs one QtMessageBoxHandler for the process (after QApplication exists).
void InstallQtMessageBoxHandler();
