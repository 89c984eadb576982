#pragma once
// The physical stores of a block's samples: on the heap, or a region of an
// existing WAV file.

#include <atomic>
#include <cstdint>
#include <vector>

#include "wavedata/BlockFileInfo.h"

class PhysicsBlockFile {
 public:
  explicit PhysicsBlockFile(const BlockFileInfo* info) : m_info(info) {}
  virtual ~PhysicsBlockFile() = default;
  PhysicsBlockFile(const PhysicsBlockFile&) = delete;
  PhysicsBlockFile& operator=(const PhysicsBlockFile&) = delete;

  // Stores count samples (of the block's sample type) at block position
  // start. The new fill is returned through *newFill (start + count).
  virtual bool Write(const void* samples, int64_t start, int64_t count, int64_t* newFill) = 0;
  // Reads up to *count samples from block position start as doubles, never
  // past the block's fill; *count becomes the number read.
  virtual bool Read(double* out, int64_t start, int64_t* count) = 0;
  // Called when the block is given a new description (a ring block reused).
  virtual void Reset() {}

 protected:
  // The samples that can be read from start: min(want, fill - start), >= 0.
  int64_t Readable(int64_t start, int64_t want) const;

  const BlockFileInfo* m_info;  // the owning block's description
};

// Samples on the heap: bytes per sample x blockLen bytes, zeroed.
class EmsPhysicsBlockFile : public PhysicsBlockFile {
 public:
  explicit EmsPhysicsBlockFile(const BlockFileInfo* info);
  bool Write(const void* samples, int64_t start, int64_t count, int64_t* newFill) override;
  bool Read(double* out, int64_t start, int64_t* count) override;

  // Direct access for the track's own scans (null for an unknown type).
  const uint8_t* Data() const { return m_buffer.empty() ? nullptr : m_buffer.data(); }

 private:
  std::vector<uint8_t> m_buffer;
};

// Samples in the WAV file at wavPath, from frame wavOffset on. Stores
// nothing; every read opens the file, reads and closes it (the file's chunks
// are walked only at its first read: wavfile::ReadHeader).
class HdPhysicsBlockFile : public PhysicsBlockFile {
 public:
  explicit HdPhysicsBlockFile(const BlockFileInfo* info) : PhysicsBlockFile(info) {}
  bool Write(const void* samples, int64_t start, int64_t count, int64_t* newFill) override;
  bool Read(double* out, int64_t start, int64_t* count) override;

  // Reads count frames of the block's channel from block position start
  // (the caller keeps them within the data written); the frames read, -1
  // when the file cannot be opened or its header is refused.
  static int64_t ReadFrames(const BlockFileInfo& info, int64_t start, int64_t count, double* out);

  // WAV files opened by file-backed blocks since the program started (the
  // benchmark and the tests check that zoomed-out paints open none).
  static int64_t OpenCount() { return s_opens.load(std::memory_order_relaxed); }

 private:
  static std::atomic<int64_t> s_opens;
};
