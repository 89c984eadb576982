/*
 * Finds, once per process, a python3 that can import numpy and scipy, and runs test scripts from
 * tests/dsp with it.
 */
#include "ScipyPython.h"

#include "tests/support/TestEnv.h"

namespace scipypython {

const std::string& Python() {
  // The probe runs on the first call only; later calls return the stored command.
  static const std::string py = [] {
    for (const char* p : {"python3", "/usr/bin/python3"})
      if (testenv::runCommand(std::string(p) + " -c 'import numpy, scipy' >/dev/null 2>&1") == 0) return std::string(p);
    return std::string();
  }();
  return py;
}

int RunScript(const std::string& script, const std::string& args, std::string* out) {
  if (Python().empty()) return -1;
  // The script path is quoted, and stderr is merged into *out.
  return testenv::runCommand(Python() + " '" + testenv::sourceDir() + "/tests/dsp/" + script + "' " + args + " 2>&1",
                             out);
}

}  // namespace scipypython
