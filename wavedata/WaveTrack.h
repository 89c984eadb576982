#pragma once
// A time series of samples, cut into blocks of blockLen samples. Its x axis
// is linear: the first sample lies at x0 and every block spans blockSpan.
// An unlimited track (maxBlocks -1) grows block by block; a ring of
// maxBlocks blocks reuses its oldest block.
//
// Point lists: for a window (xmin, xmax, width) the samples per pixel are
// spp = (xmax - xmin) x blockLen / blockSpan / width. Columns lie on a grid
// fixed to the track: grid column k holds the items whose first sample i has
// floor(i / spp) == k; pixel 0 of the window is the grid column holding the
// window's left edge. An item is a raw sample (spp < 256), a 256-sample
// record (spp >= 256) or a 65536-sample record (spp >= 65536) of a block.
// An answer depends only on the data and on (spp, width, left grid column),
// so the cache can hand back whole columns after a pan, and a cached answer
// always equals a fresh one. A query costs O(width x log(records)) at the
// summary levels and reads only summaries kept in memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "wavedata/AbsWaveTrack.h"
#include "wavedata/BlockFile.h"
#include "wavedata/MinMaxTree.h"

// The cache of one WaveTrack: the last answer, per pixel column, with the
// stretch of samples written since it was made.
class PlotRecord {
 public:
  virtual ~PlotRecord() = default;

  // Samples [lo, hi) (track positions) were written since the last answer.
  void MarkWritten(int64_t lo, int64_t hi);
  // Every column is stale (a ring rotated, the track was cleared).
  void MarkAll() { dirty = true, gridValid = false; }

  bool dirty = true;                 // written since the last answer
  std::unique_ptr<plotpoints> cache; // the last answer (snapping reads it)

  bool gridValid = false;
  double spp = 0;
  int32_t width = 0;
  int64_t firstColumn = 0;           // grid column of pixel 0
  std::vector<uint8_t> has;          // per pixel column
  std::vector<double> mn, mx;
  int64_t writtenLo = 0, writtenHi = 0;  // empty when lo >= hi
};

class WaveTrack : public AbsWaveTrack {
 public:
  WaveTrack(std::string name, int32_t maxBlocks, int64_t blockLen, const WaveTrackInfo& info,
            const lineattribute& attr, double x0, double blockSpan, TempFileMng* tempFiles);
  ~WaveTrack() override = default;

  // True for a geometry a track can be built with: blockLen >= 1, a finite
  // positive span and x0, maxBlocks -1 or >= 1, a known sample type.
  static bool ValidGeometry(int32_t maxBlocks, int64_t blockLen, SampleType type, double x0,
                            double blockSpan);

  bool GetExtent(double* start, double* length) const override;
  void Clear() override;
  bool WriteSamples(const void* samples, int64_t position, int64_t count) override;
  bool AppendSamples(const void* samples, int64_t count) override;
  bool AppendPiece(const void* samples, int64_t count) override;
  bool StoreSummaryFiles() override;
  bool ContinueInFile(const std::string& key, const std::string& wavPath) override;
  bool SnapToPlotPoint(int32_t* column, double* y) const override;
  bool GetPlotPoints(plotpoints* points, lineattribute* attrOut) override;

  int64_t Total() const { return m_total; }
  double X0() const { return m_x0; }
  double BlockSpan() const { return m_span; }
  const std::vector<std::unique_ptr<BlockFile>>& Blocks() const { return m_blocks; }

  // The item level for a number of samples per pixel: 1, 256 or 65536.
  static int64_t LevelFor(double spp);

 private:
  struct Grid;

  BlockFileInfo FreshInfo(int64_t blockIndex);
  bool WriteBlock(size_t listPos, const uint8_t* samples, int64_t start, int64_t count);
  void CopyRecords(size_t listPos, int64_t fromSample, int64_t toSample);
  void RebuildTrees();
  bool IsStale(const Grid& grid, int64_t lo, int64_t hi) const;
  void ComputeRaw(const Grid& grid, int32_t c1, int32_t c2, std::vector<uint8_t>& has,
                  std::vector<double>& mn, std::vector<double>& mx);
  // Reads track positions from pos on, as far as one block (or one run of
  // file-backed blocks that follow each other in their WAV file) goes.
  int64_t ReadRun(int64_t pos, int64_t want, double* out);
  int64_t LeafIndex(int64_t sample, int64_t level) const;

  std::vector<std::unique_ptr<BlockFile>> m_blocks;  // oldest first
  bool m_holdSummaryFiles = false;       // within AppendPiece
  std::vector<BlockFile*> m_summariesDue;  // blocks whose summary file StoreSummaryFiles writes
  PlotRecord m_record;
  int64_t m_total = 0;
  int64_t m_fileFirstBlock = 0;  // track block held by frame 0 of the current WAV file
  double m_x0;
  double m_span;
  MinMaxTree m_small;  // 256-sample records of every block, end to end
  MinMaxTree m_large;  // 65536-sample records
  int64_t m_perBlockSmall;
  int64_t m_perBlockLarge;
  // Samples of one raw read (a raw window 2048 columns wide holds fewer);
  // made with the track.
  static constexpr int64_t kRawChunk = int64_t{1} << 19;
  std::vector<double> m_scratch;
  // The column buffers of the next answer.
  struct Columns {
    std::vector<uint8_t> has;
    std::vector<double> mn, mx;
  } m_spare;
};
