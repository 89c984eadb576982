#pragma once
// The numpy/scipy reference results of dsp_oracle.py, made once per test
// process in a private folder, and small comparison helpers.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace oracle {

// The folder with the reference arrays; "" when the script could not run.
const std::string& Dir();

std::vector<double> ReadF64(const std::string& name);
std::vector<int32_t> ReadI32(const std::string& name);

// Every |got - want| within rel times the largest |want| (at least rel).
::testing::AssertionResult CloseRelMax(const std::vector<double>& got, const std::vector<double>& want,
                                       double rel = 1e-9);

}  // namespace oracle
