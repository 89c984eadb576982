/*
 * Produces the numpy and scipy reference arrays for the DSP tests and reads them back. The first
 * call to Dir runs dsp_oracle.py into a fresh temporary folder, using a Python that can import
 * both libraries. ReadF64 and ReadI32 load one raw file from that folder. CloseRelMax compares a
 * result against a tolerance scaled by the largest reference value.
 */
#include "DspOracle.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "tests/support/TestEnv.h"

namespace oracle {

namespace {

std::string FindPython() {
  // The first interpreter on the way that has numpy and scipy.
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    // Only the exit status matters here; the output of the import check is discarded.
    if (testenv::runCommand(std::string(py) + " -c 'import numpy, scipy' >/dev/null 2>&1") == 0) return py;
  }
  return "";
}

std::string MakeDir() {
  const std::string py = FindPython();
  if (py.empty()) return "";
  const std::string dir = testenv::makeTempDir("oracle");
  const std::string script = testenv::sourceDir() + "/tests/dsp/dsp_oracle.py";
  std::string out;
  const int rc = testenv::runCommand(py + " '" + script + "' '" + dir + "' 2>&1", &out);
  // The failure is recorded once, and Dir then caches the empty result, so later tests get ""
  // without running the script again.
  if (rc != 0) {
    ADD_FAILURE() << "dsp_oracle.py failed (" << rc << "): " << out;
    return "";
  }
  return dir;
}

template <typename T>
std::vector<T> ReadRaw(const std::string& file) {
  std::ifstream in(Dir() + "/" + file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Trailing bytes that do not make a whole element are dropped, and a missing file reads as zero
  // bytes, which trips the check below.
  std::vector<T> v(bytes.size() / sizeof(T));
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(v.size() * sizeof(T)),
            reinterpret_cast<char*>(v.data()));
  EXPECT_FALSE(v.empty()) << "missing oracle array " << file;
  return v;
}

}  // namespace

const std::string& Dir() {
  // A function-local static, so the script runs at most once per process, even when the result is
  // empty.
  static const std::string dir = MakeDir();
  return dir;
}

std::vector<double> ReadF64(const std::string& name) { return ReadRaw<double>(name + ".f64"); }
std::vector<int32_t> ReadI32(const std::string& name) { return ReadRaw<int32_t>(name + ".i32"); }

::testing::AssertionResult CloseRelMax(const std::vector<double>& got, const std::vector<double>& want,
                                       double rel) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  // Starting at 1.0 keeps the tolerance at least rel. For want {0.5, -3} and rel 1e-9 the scale is
  // 3 and the tolerance 3e-9.
  double scale = 1.0;
  for (double w : want) scale = std::max(scale, std::fabs(w));
  for (size_t i = 0; i < got.size(); ++i) {
    // Written as a negated <= so that a NaN in got fails.
    if (!(std::fabs(got[i] - want[i]) <= rel * scale))
      return ::testing::AssertionFailure() << "index " << i << ": " << got[i] << " != " << want[i]
                                           << " (scale " << scale << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace oracle
