#pragma once
// The named tracks of one display. Data threads create, write and remove
// tracks; the plot reads attributes, point lists and names on the UI thread.
// Every call holds the registry's lock for its whole duration (an append
// for each of its pieces) and hands out copies. Names are unique: adding a
// name that exists replaces that track.
// Lock order: a plot's or a view's lock, then this one, then the temporary
// folder manager's. No call takes the lock while it holds it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wavedata/AbsWaveTrack.h"

class TempFileMng;

class WaveMng {
 public:
  explicit WaveMng(TempFileMng* tempFiles);
  virtual ~WaveMng();
  WaveMng(const WaveMng&) = delete;
  WaveMng& operator=(const WaveMng&) = delete;

  // False (nothing changed) for a geometry no track can have: blockLen < 1,
  // a span that is not finite and positive, maxBlocks 0 or below -1, an
  // unknown sample type, null descriptions.
  bool AddWaveTrack(const std::string& name, int32_t maxBlocks, int64_t blockLen,
                    const WaveTrackInfo* info, const lineattribute* attr, double x0, double blockSpan);
  // The X-Y track "李萨如图形"; false for pointCount < 1.
  bool AddWave2DTrack(int64_t pointCount, const WaveTrackInfo* info, const lineattribute* attr,
                      double xmin, double xmax, double ymin, double ymax);
  bool RemoveTrack(const std::string& name);  // always true; empties the current name
  void RemoveAllTracks();

  // False when no track has the name. An append is stored in pieces of at
  // most kAppendPiece samples, each under one hold of the lock.
  static constexpr int64_t kAppendPiece = int64_t{1} << 16;
  bool WriteTrackSamples(const std::string& name, const void* samples, int64_t count);
  bool AppendTrackSamples(const std::string& name, const void* samples, int64_t count);
  // A file-backed track goes on in another WAV file (see
  // AbsWaveTrack::ContinueInFile); false when no track has the name.
  bool ContinueTrackInFile(const std::string& name, const std::string& key, const std::string& wavPath);
  bool SetLissajousPoints(const double* pairs, int64_t count);

  // Attribute answers for a missing track: label empty, colour 122, pen
  // style 0, width 0, axis -1, param 0, channel code 0, length 0, extent
  // false.
  std::string GetTrackLabel(const std::string& name) const;
  int32_t GetTrackColor(const std::string& name) const;
  void SetTrackColor(const std::string& name, int32_t colour);
  int32_t GetTrackPenStyle(const std::string& name) const;
  int32_t GetTrackLineWidth(const std::string& name) const;
  void SetTrackLineWidth(const std::string& name, int32_t width);
  int8_t GetTrackAxis(const std::string& name) const;
  int32_t GetTrackParam(const std::string& name) const;
  ChannelCode GetTrackChannelCode(const std::string& name) const;
  int64_t GetTrackLength(const std::string& name) const;  // blockLen x blockCount
  // (first x, length) of the track's data.
  bool GetTrackExtent(const std::string& name, double* start, double* length) const;
  bool HasTrack(const std::string& name) const;

  // The attributes are copied out and stay valid whatever happens next.
  bool GetPlotPoints(const std::string& name, plotpoints* points, lineattribute* attrOut);
  bool GetPlot2DPoints(const std::string& name, plot2dpoints* points, lineattribute* attrOut);
  bool SnapToTrackPoint(const std::string& name, int32_t* column, double* y) const;
  bool SnapTo2DPoint(const std::string& name, double* x, double* y) const;

  // The names of all tracks in creation order: painters walk this copy.
  std::vector<std::string> TrackNames() const;
  std::string GetFirstTrackName() const;
  std::string GetNextTrackName(const std::string& name) const;
  void SelectPreviousVisibleTrack();
  std::string GetNextVisibleTrackName() const;
  std::string GetCurrentTrackName() const;
  void SetCurrentTrackName(const std::string& name);

  // Longest time in nanoseconds a drawing call (point lists, snapping) held
  // the lock, and the longest of any other call (a write, one piece of an
  // append), since the last reset; each also in processor time of the
  // holding thread.
  int64_t MaxQueryHoldNs() const { return m_maxQueryNs.load(std::memory_order_relaxed); }
  int64_t MaxQueryHoldCpuNs() const { return m_maxQueryCpuNs.load(std::memory_order_relaxed); }
  int64_t MaxWriteHoldNs() const { return m_maxWriteNs.load(std::memory_order_relaxed); }
  int64_t MaxWriteHoldCpuNs() const { return m_maxWriteCpuNs.load(std::memory_order_relaxed); }
  void ResetHoldTimes();

 private:
  class Hold;
  AbsWaveTrack* Find(const std::string& name) const;
  size_t IndexOf(const std::string& name) const;  // npos when missing
  void Replace(std::unique_ptr<AbsWaveTrack> track);

  mutable std::mutex m_lock;
  std::vector<std::unique_ptr<AbsWaveTrack>> m_tracks;
  TempFileMng* m_tempFiles;  // not owned
  std::string m_current;
  mutable std::atomic<int64_t> m_maxQueryNs{0};
  mutable std::atomic<int64_t> m_maxWriteNs{0};
  mutable std::atomic<int64_t> m_maxWriteCpuNs{0};
  mutable std::atomic<int64_t> m_maxQueryCpuNs{0};
};
