/*
 * Holds one block's description together with a sample store and a summary. Both are chosen once,
 * at construction, by storage kind (heap or file), and both are given the address of the block's
 * own m_info. A write goes to the store first, and the fill advances only when that succeeds; the
 * summary is updated afterwards. Reads go to the store, or to the summary at one of its two
 * levels.
 */
#include "wavedata/BlockFile.h"

#include <algorithm>

BlockFile::BlockFile(const BlockFileInfo& info) : m_info(info) {
  if (storagekind::IsMemory(m_info.kind)) {
    m_summary = std::make_unique<MemSummary>(&m_info);
    m_store = std::make_unique<EmsPhysicsBlockFile>(&m_info);
  } else {
    m_summary = std::make_unique<FileSummary>(&m_info);
    m_store = std::make_unique<HdPhysicsBlockFile>(&m_info);
  }
}

void BlockFile::SetInfo(const BlockFileInfo& info) {
  // Length and kind are saved because the store and summary were built for them and are not
  // replaced.
  const int64_t len = m_info.blockLen;
  const StorageKind kind = m_info.kind;
  m_summary->StoreFile();
  m_info = info;
  m_info.blockLen = len;
  m_info.kind = kind;
  m_summary->Reset();
  m_store->Reset();
}

bool BlockFile::Write(const void* samples, int64_t start, int64_t count) {
  const bool ok = WriteHoldingSummary(samples, start, count);
  return StoreSummary() && ok;
}

bool BlockFile::WriteHoldingSummary(const void* samples, int64_t start, int64_t count) {
  int64_t fill = m_info.fill;
  const bool stored = m_store->Write(samples, start, count, &fill);
  // A failed store leaves the fill unchanged and skips the summary update.
  if (stored) m_info.fill = fill;
  const bool summarised = stored && m_summary->UpdateHoldingFile(samples, start, count);
  return stored && summarised;
}

bool BlockFile::ReadSamples(double* out, int64_t start, int64_t* count) {
  return m_store->Read(out, start, count);
}

bool BlockFile::ReadLevel(int64_t level, double* out, int64_t startRecord, int64_t* count) {
  // Records that hold data are rounded up: fill 300 at level 256 gives 2 records, so startRecord 1
  // with *count 5 copies 1.
  const int64_t held = m_info.fill <= 0 ? 0 : (m_info.fill + level - 1) / level;
  *count = std::max<int64_t>(0, std::min(*count, held - startRecord));
  if (*count == 0) return true;
  return level == Summary::kLarge ? m_summary->Read64K(out, startRecord, count)
                                  : m_summary->Read256(out, startRecord, count);
}

bool BlockFile::Read256(double* out, int64_t startRecord, int64_t* count) {
  return ReadLevel(Summary::kSmall, out, startRecord, count);
}

bool BlockFile::Read64K(double* out, int64_t startRecord, int64_t* count) {
  return ReadLevel(Summary::kLarge, out, startRecord, count);
}

const uint8_t* BlockFile::MemoryData() const {
  if (!storagekind::IsMemory(m_info.kind)) return nullptr;
  // The kind check means the constructor built an EmsPhysicsBlockFile, and SetInfo never changes
  // the kind.
  return static_cast<const EmsPhysicsBlockFile&>(*m_store).Data();
}
