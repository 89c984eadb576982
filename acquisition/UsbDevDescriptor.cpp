/*
 * Parses the two identity forms a device sends into a UsbDevDescriptors, reading every multi-byte
 * number big-endian through BE16 and BE32. ParseFullDescriptor walks the capability blocks that
 * follow a fixed 37-byte header. The oscilloscope and recorder readers share ReadBlockStart and
 * differ only in their fixed tails. ParseShortIdentity checks the vendor against a name the caller
 * passes. The expected vendor name comes from a replaceable source held under a mutex, so it can
 * be changed from any thread.
 */
#include "acquisition/UsbDevDescriptor.h"

#include <bit>
#include <cstring>
#include <mutex>

namespace {

// For example, bytes 0x01 0x2C give 300.
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Guards only g_vendorSource itself; the source function is called outside this lock.
std::mutex g_vendorLock;
std::function<std::string()> g_vendorSource;

// The start shared by both block kinds, up to the signed flag; the block's
// length (fixedTail bytes from the sample bits on) in *length. False when
// it does not fit in the rest.
bool ReadBlockStart(const uint8_t* p, size_t rest, size_t fixedTail, UsbCapabilityBlock* b, size_t* length) {
  // Layout: type, channel count c, c channel ids, rate count m, m four-byte rates, then fixedTail
  // bytes from the sample bits on. Each length check comes before the byte it guards. Example: an
  // oscilloscope block with c = 2 and m = 3 is 3 + 2 + 12 + 19 = 36 bytes, equal to
  // OscillographBlockLength(2, 3).
  if (rest < 2) return false;
  const size_t c = p[1];
  if (rest < 3 + c) return false;
  const size_t m = p[2 + c];
  const size_t len = 3 + c + 4 * m + fixedTail;
  if (rest < len) return false;
  b->blockType = p[0];
  b->channelCount = static_cast<uint8_t>(c);
  b->channelIds.assign(p + 2, p + 2 + c);
  b->rateCount = static_cast<uint8_t>(m);
  b->sampleRates.resize(m);
  for (size_t i = 0; i < m; ++i) b->sampleRates[i] = BE32(p + 3 + c + 4 * i);
  b->sampleBits = p[3 + c + 4 * m];
  b->isSigned = p[4 + c + 4 * m];
  *length = len;
  return true;
}

bool ReadOscillographBlock(const uint8_t* p, size_t rest, oscillographdes* o, size_t* length) {
  if (!ReadBlockStart(p, rest, 19, o, length)) return false;
  // q points at the sample bits, so the tail fields start at q + 2. The four-byte field at q + 15
  // ends exactly at the 19th tail byte.
  const uint8_t* q = p + *length - 19;
  o->memoryDepth = BE16(q + 2);
  o->reserved16 = BE16(q + 4);
  o->minInputMv = static_cast<int16_t>(BE16(q + 6));
  o->maxInputMv = static_cast<int16_t>(BE16(q + 8));
  o->reserved1 = q[10];
  o->triggerSources = q[11];
  o->triggerConditions = q[12];
  o->reserved2 = BE16(q + 13);
  o->reserved4 = BE32(q + 15);
  return true;
}

bool ReadRecorderBlock(const uint8_t* p, size_t rest, recorddes* r, size_t* length) {
  if (!ReadBlockStart(p, rest, 12, r, length)) return false;
  // After the sample bits and the signed flag come three 16-bit fields, then the four-byte frame
  // size, which ends at q + 12.
  const uint8_t* q = p + *length - 12;
  r->reserved16 = BE16(q + 2);
  r->minInputMv = static_cast<int16_t>(BE16(q + 4));
  r->maxInputMv = static_cast<int16_t>(BE16(q + 6));
  r->maxFrameBytes = BE32(q + 8);
  return true;
}

}  // namespace

std::string UsbFieldText(const char* field, size_t size) {
  // The field needs no terminating NUL: a full 16-byte model yields all 16 characters.
  size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string ExpectedUsbVendorName() {
  // The source is copied under the lock and called after the lock is released, so a slow source
  // does not block SetUsbVendorNameSource.
  std::function<std::string()> source;
  {
    std::lock_guard<std::mutex> g(g_vendorLock);
    source = g_vendorSource;
  }
  return source ? source() : std::string(kDefaultUsbVendorName);
}

void SetUsbVendorNameSource(std::function<std::string()> source) {
  std::lock_guard<std::mutex> g(g_vendorLock);
  g_vendorSource = std::move(source);
}

std::string UsbVendorDisplayName(const std::string& vendorField) {
  // Only an exact, case-sensitive match is shown with the maker's display name; any other field is
  // returned unchanged.
  return vendorField == ExpectedUsbVendorName() ? std::string(kUsbMakerDisplayName) : vendorField;
}

bool ParseFullDescriptor(const uint8_t* p, size_t n, UsbDevDescriptors* out) {
  // Header: kind at byte 0, vendor at bytes 1 to 16, model at 17 to 32, two reserved bytes, block
  // count at 35, flags at 36. Blocks begin at byte 37.
  if (!p || n < kFullDescriptorMinLength) return false;
  UsbDevDescriptors d;
  d.ver.kind = p[0];
  std::memcpy(d.ver.vendor, p + 1, 16);
  std::memcpy(d.ver.model, p + 17, 16);
  d.ver.reserved[0] = p[33];
  d.ver.reserved[1] = p[34];
  d.ver.blockCount = p[35];
  d.ver.flags = p[36];
  if (36 + size_t(d.ver.blockCount) > n) return false;
  // One step per announced function; a block of another type ends the walk,
  // an announced block that is missing or does not fit fails.
  const int steps = std::popcount(static_cast<unsigned>(d.ver.flags & 7));
  size_t pos = kFullDescriptorMinLength;
  for (int s = 0; s < steps; ++s) {
    if (pos >= n) return false;
    size_t len = 0;
    const uint8_t type = p[pos];
    if (type == UsbCapOscillograph && (d.ver.flags & UsbCapOscillograph)) {
      if (!ReadOscillographBlock(p + pos, n - pos, &d.osc, &len)) return false;
    } else if (type == UsbCapRecorder && (d.ver.flags & UsbCapRecorder)) {
      if (!ReadRecorderBlock(p + pos, n - pos, &d.rec, &len)) return false;
    } else {
      break;
    }
    pos += len;
  }
  *out = std::move(d);
  return true;
}

// The compared texts are what is kept: the vendor ends at byte 12 and the
// model after its 7 characters, whatever the padding bytes hold, so the
// display name is "Ovi-0.1(n)" and never carries padding.
bool ParseShortIdentity(const uint8_t* p, size_t n, const std::string& expectedVendor, UsbDevDescriptors* out) {
  // Only the compared text is copied into the zeroed arrays, so bytes after a NUL or beyond the
  // compared length never enter the descriptor.
  if (!p || n != kShortIdentityLength) return false;
  const std::string vendor = UsbFieldText(reinterpret_cast<const char*>(p), 12);
  const std::string model = UsbFieldText(reinterpret_cast<const char*>(p + 16), 7);
  if (vendor != expectedVendor || model != kSmallDeviceModel) return false;
  UsbDevDescriptors d;
  std::memcpy(d.ver.vendor, vendor.data(), vendor.size());
  std::memcpy(d.ver.model, model.data(), model.size());
  d.ver.blockCount = 1;
  d.ver.flags = UsbCapOscillograph;
  *out = std::move(d);
  return true;
}

bool UsbDescriptorsHaveCapability(const UsbDevDescriptors& d, UsbCapabilityFlags flag) {
  // A short identity's oscilloscope block gets its single rate only from the sample-rate query
  // reply, so until then the oscilloscope is not reported.
  if (!(d.ver.flags & flag)) return false;
  if (flag == UsbCapOscillograph) return !d.osc.sampleRates.empty();
  if (flag == UsbCapRecorder) return !d.rec.sampleRates.empty();
  return true;
}
