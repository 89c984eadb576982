/*
 * Registers a one-channel Float64 track spanning x from 0 to n times spacing, then writes n copies
 * of one level into it.
 */
#include "InputFixture.h"

#include <vector>

#include "wavedata/WaveMng.h"

namespace inputfx {

bool AddLevelTrack(WaveMng& m, const std::string& name, COLORREF colour, double level, int64_t n, double spacing) {
  const WaveTrackInfo info(sampletype::Float64, channelcode::First, 1);
  lineattribute attr;
  attr.colour = static_cast<int32_t>(colour);
  attr.axis = -1;
  // If the track cannot be created, no samples are written.
  if (!m.AddWaveTrack(name, -1, n, &info, &attr, 0.0, static_cast<double>(n) * spacing)) return false;
  const std::vector<double> samples(static_cast<size_t>(n), level);
  return m.WriteTrackSamples(name, samples.data(), n);
}

}  // namespace inputfx
