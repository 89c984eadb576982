/*
 * Tests CBasicCreatWave, which mixes a list of waves into blocks of int32 samples. Each test
 * builds a generator, adds waves through AddWave (kind, peak, frequency, phase in degrees,
 * attenuation, combine mode, duty), and reads samples from Generate, whose size argument is in
 * bytes, four per sample. The checks cover exact sample values, frequency over long runs, peak
 * bounds at every phase, the combine modes against direct formulas, continuity across blocks, and
 * the id-based list operations.
 */
#include "dsp/CBasicCreatWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The direct formulas below use this value and are compared for exact equality, so their results
// depend on it.
constexpr double kPi = 3.141592654;

// The 12345 fill makes any sample that Generate leaves unwritten show up instead of passing as
// zero; n * 4 is the size in bytes.
std::vector<int32_t> Gen(CBasicCreatWave& s, int64_t n) {
  std::vector<int32_t> v(static_cast<size_t>(n), 12345);
  s.Generate(v.data(), n * 4);
  return v;
}

// A fresh generator with a single Base wave, so AddWave must return id 0.
std::vector<int32_t> One(WaveKind kind, int32_t peak, uint32_t f, int32_t phase, int64_t n, int32_t rate = 48000,
                         int32_t att = 0, double duty = 0.5) {
  CBasicCreatWave s;
  s.SetSampleRate(rate);
  EXPECT_EQ(s.AddWave(kind, peak, f, phase, att, wavecombine::Base, duty), 0);
  return Gen(s, n);
}

// Rising passes through zero: once per period for every periodic shape.
int64_t RisingCrossings(const std::vector<int32_t>& v) {
  // A sample of exactly zero after a negative one counts; sample 0 is never counted, since i
  // starts at 1.
  int64_t n = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] < 0 && v[i] >= 0) ++n;
  return n;
}

}  // namespace

TEST(CBasicCreatWave, KnownValues) {
  // Sine 1000 Hz at 48 kHz: a 48-sample period from 0, 130, 258, ...
  const std::vector<int32_t> s = One(wavekind::Sine, 1000, 1000, 0, 97);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 130);
  EXPECT_EQ(s[2], 258);
  EXPECT_GE(s[12], 999);
  // The second period must repeat the first sample for sample.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(s[static_cast<size_t>(i + 48)], s[static_cast<size_t>(i)]) << i;

  // Attenuation in amplitude dB: 20 dB divides by 10, 6 dB by 1.995.
  EXPECT_EQ(One(wavekind::Sine, 1000, 1000, 90, 1, 48000, 20)[0], 100);
  EXPECT_EQ(One(wavekind::Sine, 10000, 1000, 90, 1, 48000, 6)[0], static_cast<int32_t>(10000 / std::pow(10, 0.3)));

  // Rectangle with a 100-sample period, duty 0.5.
  const std::vector<int32_t> r = One(wavekind::Rectangle, 500, 480, 0, 200);
  // 48000 / 480 gives 100 samples a period: the first 50 at +peak, the rest at -peak.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(r[static_cast<size_t>(i)], (i % 100) < 50 ? 500 : -500) << i;

  // Triangle of 1 Hz at 48 kHz with peak 30000: exact ramp values.
  const std::vector<int32_t> t = One(wavekind::Triangle, 30000, 1, 0, 36001);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 2);
  EXPECT_EQ(t[12000], 30000);
  EXPECT_EQ(t[24000], 0);
  EXPECT_EQ(t[35999], -29997);
  EXPECT_EQ(t[36000], -30000);

  // Saws over a 10-sample period: -peak .. +peak on the last sample.
  const std::vector<int32_t> up = One(wavekind::RisingSaw, 900, 4800, -180, 10);
  const std::vector<int32_t> down = One(wavekind::FallingSaw, 900, 4800, -180, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(up[static_cast<size_t>(i)], -900 + 200 * i, 1) << i;
    EXPECT_NEAR(down[static_cast<size_t>(i)], 900 - 200 * i, 1) << i;
  }

  // Noise: zero for peak 0, within the peak otherwise, and centred.
  for (int32_t v : One(wavekind::WhiteNoise, 0, 1000, 0, 100)) EXPECT_EQ(v, 0);
  // 20000 samples must average within 5 percent of the peak, for both a small and a large peak.
  for (int32_t peak : {1000, 1000000}) {
    const std::vector<int32_t> n = One(wavekind::WhiteNoise, peak, 1000, 0, 20000);
    double mean = 0;
    for (int32_t v : n) {
      ASSERT_LE(std::abs(v), peak);
      mean += v;
    }
    EXPECT_LT(std::abs(mean / 20000), peak * 0.05) << peak;
  }
}

TEST(CBasicCreatWave, FrequencyMeasuredOverALongRun) {
  struct Case {
    uint32_t f;
    int32_t rate;
  } cases[] = {{10000, 48000}, {7000, 48000}, {15000, 48000}, {1000, 44100}, {997, 48000}, {3, 8000}};
  const WaveKind kinds[] = {wavekind::Sine, wavekind::Triangle, wavekind::Rectangle, wavekind::RisingSaw,
                            wavekind::FallingSaw};
  for (const Case& c : cases) {
    for (WaveKind k : kinds) {
      // Ten seconds, generated in blocks that do not divide the period.
      CBasicCreatWave s;
      s.SetSampleRate(c.rate);
      s.AddWave(k, 10000, c.f, 0, 0, wavecombine::Base, 0.5);
      std::vector<int32_t> all;
      // 4999-sample blocks cut periods at varying points; the last block is shortened to what
      // remains of the ten seconds.
      for (int64_t done = 0; done < 10LL * c.rate; done += 4999) {
        const std::vector<int32_t> b = Gen(s, std::min<int64_t>(4999, 10LL * c.rate - done));
        all.insert(all.end(), b.begin(), b.end());
      }
      const int64_t expected = 10LL * c.f;
      // The tolerance of 1 covers the uncounted first sample and a partial final period.
      EXPECT_NEAR(static_cast<double>(RisingCrossings(all)), static_cast<double>(expected), 1.0)
          << "kind " << k << " " << c.f << " Hz at " << c.rate;
    }
  }
}

TEST(CBasicCreatWave, EveryShapeStaysWithinPeakForEveryPhase) {
  const WaveKind kinds[] = {wavekind::Sine, wavekind::Triangle, wavekind::Rectangle, wavekind::RisingSaw,
                            wavekind::FallingSaw};
  // At 16 kHz and 48 kHz only three samples fall in a period, so the swing threshold below is
  // lower for it.
  const uint32_t freqs[] = {1000, 7000, 16000, 47};
  for (WaveKind k : kinds) {
    for (uint32_t f : freqs) {
      for (int32_t phase = -180; phase <= 180; phase += 5) {
        const std::vector<int32_t> v = One(k, 1000, f, phase, 2200);
        int32_t lo = 0, hi = 0;
        for (int32_t x : v) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
        ASSERT_LE(hi, 1000) << k << " " << f << " " << phase;
        ASSERT_GE(lo, -1000) << k << " " << f << " " << phase;
        // Each shape still swings most of the way (3 samples a period at 16 kHz).
        ASSERT_GE(hi - lo, f <= 7000 ? 1400 : 990) << k << " " << f << " " << phase;
      }
    }
  }
}

TEST(CBasicCreatWave, CompositesMatchDirectFormulas) {
  const int n = 500;
  // The cycle position of sample i: (i x f mod rate) / rate.
  auto cycle = [](int i, int f) { return (static_cast<int64_t>(i) * f % 48000) / 48000.0; };
  auto sine = [&](int i, int32_t peak, int f, int32_t ph) {
    return static_cast<int32_t>(std::sin(cycle(i, f) * 2 * kPi + ph * kPi / 180) * peak);
  };
  auto tri = [&](int i, int32_t peak, int f) {
    // The 0.25 offset makes sample 0 give 4 * 0.25 - 1 = 0 on the rising slope, reaching +peak a
    // quarter cycle later.
    double u = cycle(i, f) + 0.25;
    u -= std::floor(u);
    return static_cast<int32_t>((u < 0.5 ? 4 * u - 1 : 3 - 4 * u) * peak);
  };
  for (WaveCombineMode mode : {wavecombine::Add, wavecombine::Subtract, wavecombine::Multiply}) {
    // No SetSampleRate here: the exact matches need the generator's default rate to equal the
    // 48000 used in cycle.
    CBasicCreatWave s;
    s.AddWave(wavekind::Sine, 300, 1000, 30, 0, wavecombine::Base, 0.5);
    s.AddWave(wavekind::Triangle, 200, 700, 0, 0, mode, 0.5);
    s.SetDcOffset(-17);
    const std::vector<int32_t> v = Gen(s, n);
    for (int i = 0; i < n; ++i) {
      const int32_t a = sine(i, 300, 1000, 30), b = tri(i, 200, 700);
      // The DC offset is applied after combining, and Multiply is the product of the two truncated
      // waves.
      const int32_t want = (mode == wavecombine::Add ? a + b : mode == wavecombine::Subtract ? a - b : a * b) - 17;
      ASSERT_EQ(v[static_cast<size_t>(i)], want) << "mode " << mode << " sample " << i;
    }
  }
  // A multiply wave first multiplies the cleared block; a later base wave
  // discards what came before it; unknown kinds and modes add nothing.
  CBasicCreatWave s;
  // Multiply on an empty block multiplies zeros, so every sample stays 0.
  s.AddWave(wavekind::Sine, 300, 1000, 0, 0, wavecombine::Multiply, 0.5);
  for (int32_t v : Gen(s, 100)) EXPECT_EQ(v, 0);
  s.AddWave(wavekind::Rectangle, 300, 1000, 0, 0, wavecombine::Add, 0.5);
  // The Base wave drops the rectangle before it; kind 9, mode 7 and frequency 0 contribute
  // nothing, so sample 0 after ResetPosition is this sine's phase-90 peak, 100.
  s.AddWave(wavekind::Sine, 100, 1000, 90, 0, wavecombine::Base, 0.5);
  s.AddWave(9, 100, 1000, 0, 0, wavecombine::Add, 0.5);
  s.AddWave(wavekind::Sine, 100, 1000, 0, 0, 7, 0.5);
  s.AddWave(wavekind::Sine, 100, 0, 90, 0, wavecombine::Add, 0.5);  // frequency 0: nothing
  s.ResetPosition();
  EXPECT_EQ(Gen(s, 1)[0], 100);
  // Saturation instead of wrap-around.
  CBasicCreatWave big;
  big.AddWave(wavekind::Rectangle, 2000000000, 1000, 0, 0, wavecombine::Base, 0.5);
  big.AddWave(wavekind::Rectangle, 2000000000, 1000, 0, 0, wavecombine::Add, 0.5);
  big.SetDcOffset(2000000000);
  // 2e9 three times exceeds int32; the result clamps to 2147483647.
  EXPECT_EQ(Gen(big, 1)[0], 2147483647);
}

TEST(CBasicCreatWave, BlocksContinueAndResetRestarts) {
  CBasicCreatWave s;
  s.AddWave(wavekind::Sine, 1000, 7000, 10, 0, wavecombine::Base, 0.5);
  s.AddWave(wavekind::FallingSaw, 500, 333, 45, 0, wavecombine::Add, 0.5);
  // 137 + 263 = 400 samples, so the joined blocks must equal one 400-sample run from the reset
  // position.
  const std::vector<int32_t> a = Gen(s, 137);
  const std::vector<int32_t> b = Gen(s, 263);
  s.ResetPosition();
  const std::vector<int32_t> whole = Gen(s, 400);
  std::vector<int32_t> joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  EXPECT_EQ(joined, whole);
  // A frequency at or above the rate neither crashes nor runs away.
  CBasicCreatWave odd;
  // 96001 Hz is more than twice the 48 kHz rate.
  odd.AddWave(wavekind::RisingSaw, 1000, 96001, 0, 0, wavecombine::Base, 0.5);
  for (int32_t v : Gen(odd, 1000)) ASSERT_LE(std::abs(v), 1000);
}

TEST(CBasicCreatWave, ListOperations) {
  CBasicCreatWave s;
  // -2 is returned for an empty list, whereas the lookups below return -1 for a missing or last
  // id.
  EXPECT_EQ(s.GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
  EXPECT_EQ(s.AddWave(wavekind::Sine, 1, 10, 0, 0, 0, 0.5), 0);
  EXPECT_EQ(s.AddWave(wavekind::Triangle, 2, 20, 0, 0, 1, 0.5), 1);
  EXPECT_EQ(s.AddWave(wavekind::Rectangle, 3, 30, 0, 0, 2, 0.25), 2);
  s.Clear();
  // Ids are not reused after Clear; the counter keeps rising.
  EXPECT_EQ(s.AddWave(wavekind::Rectangle, 3, 30, 45, 6, 2, 0.25), 3) << "ids go on after Clear";
  EXPECT_EQ(s.AddWave(wavekind::WhiteNoise, 4, 40, 0, 0, 1, 0.5), 4);
  EXPECT_EQ(s.SetPhase(3, 90), -1);
  WaveKind k = 0;
  int32_t peak = 0, phase = 0, att = 0;
  uint32_t f = 0;
  WaveCombineMode mode = 0;
  double duty = 0;
  // Null pointers are allowed for the fields a caller does not want.
  EXPECT_EQ(s.GetFirstWave(&k, &peak, &f, &phase, &att, &mode, &duty), 3);
  EXPECT_EQ(k, wavekind::Rectangle);
  EXPECT_EQ(phase, 90);
  EXPECT_EQ(att, 6);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(duty, 0.25);
  EXPECT_EQ(s.GetNextWave(3, &k, &peak, &f, nullptr, nullptr, &mode), 4);
  EXPECT_EQ(peak, 4);
  EXPECT_EQ(s.GetNextWave(4, &k, nullptr, nullptr, nullptr, nullptr, nullptr), -1) << "last";
  EXPECT_EQ(s.GetNextWave(77, &k, nullptr, nullptr, nullptr, nullptr, nullptr), -1) << "missing";
  // ModifyWave takes kind, peak, frequency, phase and duty; afterward the mode reads back as Base,
  // and an unknown id gives -1.
  EXPECT_EQ(s.ModifyWave(3, wavekind::Sine, 9, 99, 0, 0.5), 3);
  EXPECT_EQ(s.GetFirstWave(&k, &peak, &f, &phase, nullptr, &mode, nullptr), 3);
  EXPECT_EQ(k, wavekind::Sine);
  EXPECT_EQ(f, 99u);
  EXPECT_EQ(phase, 0);
  EXPECT_EQ(mode, wavecombine::Base);
  EXPECT_EQ(s.ModifyWave(42, wavekind::Sine, 9, 99, 0, 0.5), -1);
  s.SetSampleRate(44100);
  EXPECT_EQ(s.GetSampleRate(), 44100);
  // Changing the rate leaves the id counter alone.
  EXPECT_EQ(s.AddWave(wavekind::Sine, 1, 10, 0, 0, 0, 0.5), 5);
}
