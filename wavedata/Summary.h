#pragma once
// The two-level min/max summary of one block: one record per 256 samples and
// one per 65536 samples. Every summary is held in memory; a file-backed
// block's summary is also written to its ".sm" file after every update, and
// nothing ever reads that file back.
//
// ".sm" layout (little-endian doubles):
//   0                     19 bytes   "PelVoranthBlockFile"
//   19                    16 x frames64K   65536-sample records (min, max)
//   19 + 16 x frames64K   16 x frames256   256-sample records (min, max)
// Records that hold no data are written as (0, 0).

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "wavedata/BlockFileInfo.h"

static_assert(std::endian::native == std::endian::little, "the .sm files are little-endian");

class SummaryInfo {
 public:
  explicit SummaryInfo(int64_t blockLen = 0);
  virtual ~SummaryInfo() = default;

  int32_t fieldCount = 2;
  int32_t frameType = sampletype::Float64;
  int32_t bytesPerFrame = 16;
  int64_t frames64K = 0;
  int64_t offset64K = 19;
  int64_t frames256 = 0;
  int64_t offset256 = 0;
  int64_t totalBytes = 0;
};

class Summary {
 public:
  static constexpr int64_t kSmall = 256;
  static constexpr int64_t kLarge = 65536;
  static constexpr char kTag[] = "PelVoranthBlockFile";
  static constexpr int64_t kTagBytes = 19;

  explicit Summary(const BlockFileInfo* info);
  virtual ~Summary() = default;
  Summary(const Summary&) = delete;
  Summary& operator=(const Summary&) = delete;

  // Merges count new samples, written at block position start, into the
  // summary; records after the last one written hold no data afterwards.
  // False (nothing changed) for an unknown sample type or a range outside the
  // block; a FileSummary also answers false when its file cannot be written.
  virtual bool Update(const void* samples, int64_t start, int64_t count);
  // As Update, but a FileSummary leaves its file to StoreFile: a caller that
  // writes a block in several pieces writes the file once, after the last.
  virtual bool UpdateHoldingFile(const void* samples, int64_t start, int64_t count) {
    return Update(samples, start, count);
  }
  // Writes the file of updates made by UpdateHoldingFile (true when none is due).
  virtual bool StoreFile() { return true; }
  // Copies up to *count records from startRecord on as (min, max) pairs;
  // *count becomes the number copied (0 at or past the level's end).
  bool Read256(double* out, int64_t startRecord, int64_t* count) const;
  bool Read64K(double* out, int64_t startRecord, int64_t* count) const;

  // Forgets every record (a ring block given a new description).
  void Reset();

  // The summary laid out byte for byte like its ".sm" file.
  std::vector<uint8_t> Image() const;

  const SummaryInfo& Info() const { return m_geometry; }
  double BlockMin() const { return m_blockMin; }
  double BlockMax() const { return m_blockMax; }
  // The records themselves, (min, max) pairs; a pair without data is
  // (+inf, -inf). Level 256 holds ceil(blockLen / 256) records, level 65536
  // frames64K records.
  const double* Records(int64_t level) const {
    return level == kLarge ? m_large.data() : m_small.data();
  }
  int64_t RecordCount(int64_t level) const {
    return static_cast<int64_t>((level == kLarge ? m_large.size() : m_small.size()) / 2);
  }

 protected:
  const BlockFileInfo* m_info;

 private:
  void RebuildLarge(int64_t firstLarge);
  bool ReadLevel(const std::vector<double>& level, int64_t frames, double* out, int64_t start,
                 int64_t* count) const;

  SummaryInfo m_geometry;
  double m_blockMin;
  double m_blockMax;
  std::vector<double> m_small;  // 256-sample records
  std::vector<double> m_large;  // 65536-sample records
};

// A memory block's summary.
class MemSummary : public Summary {
 public:
  explicit MemSummary(const BlockFileInfo* info) : Summary(info) {}
};

// A file-backed block's summary: kept in memory like a MemSummary and
// written whole to summaryPath after every update (after the last piece of
// one written in pieces).
class FileSummary : public Summary {
 public:
  explicit FileSummary(const BlockFileInfo* info) : Summary(info) {}
  bool Update(const void* samples, int64_t start, int64_t count) override;
  bool UpdateHoldingFile(const void* samples, int64_t start, int64_t count) override;
  bool StoreFile() override;

 private:
  bool WriteFile() const;

  bool m_fileDue = false;  // updated since the file was last written
};
