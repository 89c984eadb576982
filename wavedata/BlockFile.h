#pragma once
// One block of a track: its description, the physical store of its samples
// and its min/max summary. Memory blocks keep both on the heap; file-backed
// blocks find their samples in a WAV file and write their summary to a ".sm"
// file (and keep it in memory for every read).

#include <cstdint>
#include <memory>

#include "wavedata/BlockFileInfo.h"
#include "wavedata/PhysicsBlockFile.h"
#include "wavedata/Summary.h"

class BlockFile {
 public:
  explicit BlockFile(const BlockFileInfo& info);
  virtual ~BlockFile() = default;
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Gives the block a new description (a ring track reusing its oldest
  // block): a ".sm" file still due is written first; store and summary
  // follow the new description, and the summary starts empty.
  // The block length and storage kind stay those of construction.
  void SetInfo(const BlockFileInfo& info);
  const BlockFileInfo& Info() const { return m_info; }

  // Writes into the store, then updates the summary; both always run, and
  // the result is true only when both succeed.
  bool Write(const void* samples, int64_t start, int64_t count);
  // As Write, but a file-backed block writes its ".sm" file only at
  // StoreSummary: for a write made of several pieces, once after the last.
  bool WriteHoldingSummary(const void* samples, int64_t start, int64_t count);
  // Writes the ".sm" file due from WriteHoldingSummary (true when none is due).
  bool StoreSummary() { return m_summary->StoreFile(); }

  // Up to *count samples from block position start, never past the fill.
  virtual bool ReadSamples(double* out, int64_t start, int64_t* count);
  // Up to *count records of a level from startRecord on, limited to the
  // records that hold data; *count becomes the number copied.
  virtual bool Read256(double* out, int64_t startRecord, int64_t* count);
  virtual bool Read64K(double* out, int64_t startRecord, int64_t* count);

  const Summary& GetSummary() const { return *m_summary; }
  // The heap samples of a memory block (null for a file-backed one).
  const uint8_t* MemoryData() const;

 private:
  bool ReadLevel(int64_t level, double* out, int64_t startRecord, int64_t* count);

  BlockFileInfo m_info;
  std::unique_ptr<Summary> m_summary;
  std::unique_ptr<PhysicsBlockFile> m_store;
};
