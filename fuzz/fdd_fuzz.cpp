// The ".fdd" filter-file readers over arbitrary bytes: a file is either
// refused or read whole; what is read writes back to the same bytes, filters
// a block and exports its text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/CBasicFilter.h"

namespace {

void Exercise(CBasicFilter& f, const uint8_t* data, size_t size) {
  FddMemorySource src(data, size);
  if (!f.LoadFrom(src)) return;
  const std::vector<uint8_t> back = f.Serialize();
  if (back.size() > size || std::memcmp(back.data(), data, back.size()) != 0) std::abort();
  if (back.size() > 4096) return;  // keep each run short
  int32_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<int32_t>((i * 2654435761u) >> 8) - (1 << 23);
  f.Apply(block, 64);
  (void)f.FormatText(10, 4, 'f', 1);
  (void)f.FormatText(0, 3, 'e', 1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFirFilter fir;
  Exercise(fir, data, size);
  CIirFilter iir;
  Exercise(iir, data, size);
  return 0;
}
