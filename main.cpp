// The quivarel program: builds QApplication, then the application object
// with the instruments' classes (ProgramParts); runs start-up and the
// message loop; tears down in a fixed order (the application object before
// QApplication).

#include <QApplication>
#include <memory>

#include "app/CVelmApp.h"
#include "framework/QtMessageBoxHandler.h"
#include "framework/TerminationSignals.h"
#include "program/ProgramParts.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  InstallQtMessageBoxHandler();
  InstallTerminationSignals();  // before the temporary folder exists
  int rc = 1;
  {
    auto app = std::make_unique<CVelmApp>(ProgramParts());
    if (app->InitInstance())
      rc = app->Run();
    else
      app->ExitInstance();
    app.reset();  // centres, temporary folder, USB devices, settings store
  }
  SetMessageBoxHandler(nullptr);
  return rc;
}
