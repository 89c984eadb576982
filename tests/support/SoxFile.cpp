/*
 * Reads a sound file back through the sox tools: soxi gives the channel count and the rate, then
 * sox decodes the file into a raw file of signed 16-bit samples, which is read back two bytes at a
 * time.
 */
#include "SoxFile.h"

#include <fstream>
#include <iterator>

#include "TestEnv.h"

namespace soxfile {

namespace {
std::string Quote(const std::string& s) { return "'" + s + "'"; }
}  // namespace

SoxFile ReadWithSox(const std::string& path) {
  SoxFile f;
  std::string out;
  // Each failing step returns f with ok still false.
  if (testenv::runCommand("soxi -c " + Quote(path) + " 2>/dev/null", &out) != 0) return f;
  f.channels = std::stoi(out);
  out.clear();
  if (testenv::runCommand("soxi -r " + Quote(path) + " 2>/dev/null", &out) != 0) return f;
  f.rate = std::stoll(out);
  const std::string raw = testenv::makeTempDir("sox") + "/decoded.raw";
  if (testenv::runCommand("sox " + Quote(path) + " -t raw -e signed-integer -b 16 " + Quote(raw) + " 2>/dev/null") != 0)
    return f;
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  f.samples.resize(bytes.size() / 2);
  // Samples are assembled low byte first, so the bytes 0xFF, 0xFF give -1; an odd trailing byte is
  // dropped by the halving above.
  for (size_t i = 0; i < f.samples.size(); ++i)
    f.samples[i] =
        static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  f.ok = true;
  return f;
}

}  // namespace soxfile
