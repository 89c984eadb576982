#pragma once
// The python3 interpreter that has numpy and scipy, for the tests whose
// references are computed by a script of tests/dsp/.

#include <string>

namespace scipypython {

// The interpreter's command, "" when none has numpy and scipy.
const std::string& Python();

// Runs tests/dsp/<script> with the given argument text (already quoted);
// returns its exit status, its output in *out.
int RunScript(const std::string& script, const std::string& args, std::string* out);

}  // namespace scipypython
