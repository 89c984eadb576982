#pragma once
// The base of every track: a named trace of one display, with its own copy
// of the line attributes and of the storage description. Tracks have no
// lock; every call reaches them through their registry (WaveMng), which
// holds its lock for the whole call.

#include <atomic>
#include <cstdint>
#include <string>

#include "wavedata/WaveTrackInfo.h"
#include "wavedata/lineattribute.h"
#include "wavedata/plotpoints.h"

class TempFileMng;

class AbsWaveTrack {
 public:
  AbsWaveTrack(std::string name, int32_t maxBlocks, int64_t blockLen, const WaveTrackInfo& info,
               const lineattribute& attr, TempFileMng* tempFiles)
      : m_name(std::move(name)), m_attr(attr), m_info(info), m_tempFiles(tempFiles),
        m_maxBlocks(maxBlocks), m_blockLen(blockLen), m_id(NextId()) {}
  virtual ~AbsWaveTrack() = default;
  AbsWaveTrack(const AbsWaveTrack&) = delete;
  AbsWaveTrack& operator=(const AbsWaveTrack&) = delete;

  // The x range of the data as (first x, length); false without data.
  virtual bool GetExtent(double* start, double* length) const { return false; }
  virtual void Clear() {}
  virtual bool SetPoints(const double* pairs, int64_t start, int64_t count) { return false; }
  virtual bool WriteSamples(const void* samples, int64_t position, int64_t count) { return false; }
  virtual bool AppendSamples(const void* samples, int64_t count) { return false; }
  // One piece of a larger append: as AppendSamples, except that a
  // file-backed track writes the summary files of the blocks it touched only
  // at StoreSummaryFiles, once per block for the whole append.
  virtual bool AppendPiece(const void* samples, int64_t count) { return AppendSamples(samples, count); }
  virtual bool StoreSummaryFiles() { return true; }
  // File-backed tracks: the blocks made from now on keep their samples in
  // wavPath (summaries named under key), from its first frame on. False when
  // the track's data does not end on a block boundary.
  virtual bool ContinueInFile(const std::string& key, const std::string& wavPath) { return false; }
  virtual bool SnapTo2DPoint(double* x, double* y) const { return false; }
  virtual bool SnapToPlotPoint(int32_t* column, double* y) const { return false; }
  virtual bool GetPlot2DPoints(plot2dpoints* points, lineattribute* attrOut) { return false; }
  virtual bool GetPlotPoints(plotpoints* points, lineattribute* attrOut) { return false; }

  const std::string& Name() const { return m_name; }
  lineattribute& Attr() { return m_attr; }
  const lineattribute& Attr() const { return m_attr; }
  const WaveTrackInfo& Info() const { return m_info; }
  int32_t MaxBlocks() const { return m_maxBlocks; }
  int64_t BlockCount() const { return m_blockCount; }
  int64_t BlockLen() const { return m_blockLen; }
  // Unique in the process: tells a track from a later one of the same name
  // (at the same address, too).
  uint64_t Id() const { return m_id; }

 protected:
  std::string m_name;
  lineattribute m_attr;
  WaveTrackInfo m_info;
  TempFileMng* m_tempFiles;  // not owned
  int32_t m_maxBlocks;       // -1 unlimited, else the ring's size
  int64_t m_blockCount = 0;
  int64_t m_blockLen;        // samples per block (points of a 2-D track)

 private:
  static uint64_t NextId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t m_id;
};
