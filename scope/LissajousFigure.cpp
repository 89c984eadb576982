/*
 * Turns per-channel block measurements into read-out texts and, for each complete pair, a reduced
 * frequency ratio and phase difference that MakeFigure turns into point pairs. OnChannel stores
 * each block in its channel slot. When both slots share a frameId and their values differ from
 * those MarkDrawn last saved, it fills the figure part of the update. Callers draw and then call
 * MarkDrawn, so repeated identical pairs give text only.
 */
#include "scope/LissajousFigure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/FilterKernels.h"
#include "dsp/Spectrum.h"

namespace {

double Degrees(double radians) { return radians * 180.0 / Pi(); }

// Counts digits by division: 1 for 0..9, 3 for 100..999, and 4 for 4096.
int32_t DecimalDigits(int32_t v) {
  int32_t d = 1;
  for (; v >= 10; v /= 10) ++d;
  return d;
}

}  // namespace

std::string LissajousChannelText(int32_t channel, int32_t frequency, double phaseRadians, double peakToPeak) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "CH%d: 频率 %d Hz  相位 %d° 峰峰值 %0.0f", static_cast<int>(channel),
                static_cast<int>(frequency), static_cast<int>(SaturateToInt32(Degrees(phaseRadians))),
                std::isfinite(peakToPeak) ? peakToPeak : 0.0);
  return buf;
}

std::string LissajousRatioText(int32_t a, int32_t b, double phaseDegrees) {
  char buf[120];
  std::snprintf(buf, sizeof buf, "频率比: %d:%d   相位差:%d °", static_cast<int>(a), static_cast<int>(b),
                static_cast<int>(SaturateToInt32(phaseDegrees)));
  return buf;
}

bool ReduceLissajousRatio(int32_t f1, int32_t f2, int32_t significantDigits, int32_t* a, int32_t* b) {
  // A frequency of 0 (no signal) is tested before its digits are counted.
  if (f1 <= 0 || f2 <= 0) return false;
  // For f1 1000, f2 250 and two significant digits: over = 4 - 2 = 2 and t = 100, giving 10:2.
  // Ratios with both values at most 100 pass unchanged, and significant digits below 1 count as 1.
  // Division can reach 0 (1000 and 5 give 10:0), which returns false.
  if (f1 > 100 || f2 > 100) {
    // The digits of a positive integer, as (int)(log10(f) + 1) counts them.
    const int32_t over = std::max(DecimalDigits(f1), DecimalDigits(f2)) - std::max(1, significantDigits);
    int32_t t = 1;
    for (int32_t i = 0; i < over; ++i) t *= 10;
    f1 /= t;
    f2 /= t;
  }
  *a = f1;
  *b = f2;
  return f1 > 0 && f2 > 0;
}

LissajousFigure::Drawn LissajousFigure::Measured() const {
  return {m_ch1.frequency, m_ch2.frequency, m_ch1.phase, m_ch2.phase, m_ch1.peakToPeak, m_ch2.peakToPeak};
}

LissajousFigure::Update LissajousFigure::OnChannel(const LissajousInput& in, int32_t significantDigits) {
  Update u;
  if (in.key != 1 && in.key != 2) return u;
  Channel& c = in.key == 1 ? m_ch1 : m_ch2;
  c.frameId = in.frameId;
  c.frequency = in.frequency;
  c.phase = in.phase;
  c.peakToPeak = in.maximum - in.minimum;
  u.channel = in.key;
  u.channelText = LissajousChannelText(in.key, c.frequency, c.phase, c.peakToPeak);
  // A pair is complete when both channels come from the same block.
  if (m_ch1.frameId != m_ch2.frameId) return u;
  // Values unchanged since the last MarkDrawn produce only the channel text.
  if (Measured() == m_drawn) return u;
  if (!ReduceLissajousRatio(m_ch1.frequency, m_ch2.frequency, significantDigits, &u.a, &u.b)) return u;
  u.figure = true;
  u.phaseDegrees = Degrees(m_ch2.phase - m_ch1.phase);
  u.ratioText = LissajousRatioText(u.a, u.b, u.phaseDegrees);
  u.peakToPeak1 = m_ch1.peakToPeak;
  u.peakToPeak2 = m_ch2.peakToPeak;
  return u;
}

void LissajousFigure::MarkDrawn() { m_drawn = Measured(); }

void LissajousFigure::ResetMeasured() { m_ch1 = {}, m_ch2 = {}; }

int64_t LissajousFigure::MakeFigure(const Update& u, std::vector<double>* pairs) {
  static_assert(sizeof(LissajousPoint) == 2 * sizeof(double), "a point is an (x, y) pair of doubles");
  // Fewer than two points, or a zero result from MakeLissajousPoints, empties the vector and
  // returns 0. Otherwise the vector holds 2n doubles, filled in place as n points.
  const int64_t n = u.figure ? LissajousPointCount(u.a, u.b) : 0;
  if (n < 2) {
    pairs->clear();
    return 0;
  }
  pairs->resize(static_cast<size_t>(2 * n));
  auto* points = reinterpret_cast<LissajousPoint*>(pairs->data());
  if (MakeLissajousPoints(u.a, points, n, u.b, u.phaseDegrees, u.peakToPeak1, u.peakToPeak2) == 0) {
    pairs->clear();
    return 0;
  }
  return n;
}
