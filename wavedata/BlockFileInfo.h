#pragma once
// The description of one block of a track: where its samples and its summary
// live, where it starts in the WAV file and how much of it is written.

#include <cstdint>
#include <string>

#include "wavedata/WaveUpdateMsg.h"

// Where a block keeps its samples and summary.
using StorageKind = int32_t;
namespace storagekind {
constexpr StorageKind File = 0;    // samples in a WAV file, summary in a ".sm" file
constexpr StorageKind Memory = 1;  // samples and summary on the heap
// Every value other than Memory is file-backed.
constexpr bool IsMemory(StorageKind k) { return k == Memory; }
}  // namespace storagekind

// Which channel a track carries.
using ChannelCode = int32_t;
namespace channelcode {
constexpr ChannelCode Single = 1;    // analysis results; the default
constexpr ChannelCode First = 2;     // "CH1"
constexpr ChannelCode Second = 4;    // "CH2"
constexpr ChannelCode Combined = 8;  // "合成"
// The WAV channel a file-backed block reads: 0 for Single and First, else 1;
// always 0 in a one-channel file.
constexpr int WavChannel(ChannelCode code, int fileChannels) {
  if (fileChannels < 2) return 0;
  return (code == Single || code == First) ? 0 : 1;
}
}  // namespace channelcode

class BlockFileInfo {
 public:
  virtual ~BlockFileInfo() = default;

  StorageKind kind = storagekind::Memory;
  std::string key;          // the track's key for summary file names
  std::string wavPath;      // WAV file of a file-backed block
  std::string summaryPath;  // ".sm" file of a file-backed block
  int64_t wavOffset = 0;    // frame index in the WAV file of the block's first sample
  int64_t blockLen = 0;     // capacity in samples
  int64_t fill = -1;        // samples written from the block's start; -1 never written
  SampleType sampleType = 0;
  ChannelCode channelCode = channelcode::Single;
};
