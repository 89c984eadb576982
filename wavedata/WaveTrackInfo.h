#pragma once
// How a track stores its samples; copied into every track.

#include <cstdint>
#include <string>

#include "wavedata/BlockFileInfo.h"

class WaveTrackInfo {
 public:
  // File-backed: samples in wavPath, summaries named under key.
  WaveTrackInfo(std::string key_, std::string wavPath_, SampleType type, ChannelCode code,
                int32_t param_)
      : kind(storagekind::File), key(std::move(key_)), wavPath(std::move(wavPath_)),
        sampleType(type), channelCode(code), param(param_) {}
  // Memory.
  WaveTrackInfo(SampleType type, ChannelCode code, int32_t param_)
      : kind(storagekind::Memory), sampleType(type), channelCode(code), param(param_) {}
  explicit WaveTrackInfo(SampleType type = sampletype::Float64)
      : kind(storagekind::Memory), sampleType(type) {}
  virtual ~WaveTrackInfo() = default;
  WaveTrackInfo(const WaveTrackInfo&) = default;
  WaveTrackInfo& operator=(const WaveTrackInfo&) = default;

  StorageKind kind;
  std::string key;
  std::string wavPath;
  SampleType sampleType;
  ChannelCode channelCode = channelcode::Single;
  int32_t param = 0;  // every creator stores the sample rate in Hz
};
