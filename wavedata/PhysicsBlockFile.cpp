/*
 * Implements the two block stores behind one interface. The heap store keeps raw samples of the
 * block's type and converts them to doubles on read. The file store keeps nothing and reads each
 * request from the WAV file named in the block's description. Both limit reads to the block's fill
 * through Readable.
 */
#include "wavedata/PhysicsBlockFile.h"

#include <algorithm>
#include <cstring>

#include "wavedata/SampleSpan.h"

#include "wavedata/AdvWaveFile.h"

int64_t PhysicsBlockFile::Readable(int64_t start, int64_t want) const {
  if (start < 0 || want <= 0 || m_info->fill <= start) return 0;
  return std::min(want, m_info->fill - start);
}

EmsPhysicsBlockFile::EmsPhysicsBlockFile(const BlockFileInfo* info) : PhysicsBlockFile(info) {
  const int bps = sampletype::BytesPerSample(info->sampleType);
  // An unknown sample type or an empty block leaves the buffer empty, and then both Write and Read
  // return false.
  if (bps > 0 && info->blockLen > 0) m_buffer.assign(static_cast<size_t>(bps * info->blockLen), 0);
}

bool EmsPhysicsBlockFile::Write(const void* samples, int64_t start, int64_t count, int64_t* newFill) {
  const int bps = sampletype::BytesPerSample(m_info->sampleType);
  if (bps == 0 || m_buffer.empty() || samples == nullptr || start < 0 || count < 0 ||
      start + count > m_info->blockLen)
    return false;
  std::memcpy(m_buffer.data() + start * bps, samples, static_cast<size_t>(count * bps));
  *newFill = start + count;
  return true;
}

bool EmsPhysicsBlockFile::Read(double* out, int64_t start, int64_t* count) {
  const int64_t n = Readable(start, *count);
  if (m_buffer.empty()) {
    *count = 0;
    return false;
  }
  samplespan::ToDouble(m_buffer.data(), m_info->sampleType, start, n, out);
  *count = n;
  return true;
}

std::atomic<int64_t> HdPhysicsBlockFile::s_opens{0};

bool HdPhysicsBlockFile::Write(const void* samples, int64_t start, int64_t count, int64_t* newFill) {
  // The samples argument is not used: only the range is checked and the new fill reported.
  if (start < 0 || count < 0 || start + count > m_info->blockLen) return false;
  *newFill = start + count;
  return true;
}

bool HdPhysicsBlockFile::Read(double* out, int64_t start, int64_t* count) {
  // Reads stop at the block's fill: frames past it (or past the WAV data)
  // never come back as samples.
  const int64_t n = Readable(start, *count);
  *count = 0;
  if (n == 0) return true;
  const int64_t got = ReadFrames(*m_info, start, n, out);
  *count = std::max<int64_t>(0, got);
  // -1 from ReadFrames gives zero samples and false; a short read returns true with the smaller
  // count.
  return got >= 0;
}

int64_t HdPhysicsBlockFile::ReadFrames(const BlockFileInfo& info, int64_t start, int64_t count, double* out) {
  if (count <= 0) return 0;
  s_opens.fetch_add(1, std::memory_order_relaxed);
  AdvWaveFile file;
  if (!file.OpenRead(info.wavPath)) return -1;
  const int channel = channelcode::WavChannel(info.channelCode, file.GetChannels());
  const int64_t got = file.ReadChannelDouble(channel, out, info.wavOffset + start, count);
  file.CloseRead();
  // A negative result from the read becomes 0, so -1 comes only from a failed open.
  return std::max<int64_t>(0, std::min(got, count));
}
