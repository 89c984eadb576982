// The spectrum stage driven directly through the dispatch stages.
#include "dsp/SbqPinyuCalCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DspOracle.h"
#include "ScipyPython.h"
#include "tests/support/TestEnv.h"

namespace {

struct Stages {
  SbqSourceCenter source;
  SbqBoxingCalCenter boxing{&source};
  SbqFilterCalCenter filters{&boxing};
  SbqPinyuCalCenter pinyu{&filters};
  void Run(int32_t seq, std::initializer_list<std::pair<int32_t, const std::vector<int32_t>*>> entries) {
    WaveUpdateMsg msg;
    for (const auto& [channel, v] : entries)
      msg.AddInfo(seq, channel, static_cast<int32_t>(v->size()), sampletype::Int32Live, v->data(), 48000);
    source.Update(msg);
    boxing.Dispatch(source.Records());
    for (const auto& r : source.Records()) r->fresh = false;
  }
};

struct View {
  std::vector<int32_t> types;
  std::vector<PinyuInfo*> infos;
  std::vector<std::vector<double>> values;
  static void OnSpectrum(void* user, int32_t type, PinyuInfo* info) {
    auto* v = static_cast<View*>(user);
    v->types.push_back(type);
    v->infos.push_back(info);
    v->values.push_back(info->values);
  }
};

const PinyuLengths kLengths{1024, 1024, 256, 200};

std::vector<int32_t> Signal(int64_t n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] =
        static_cast<int32_t>(std::lround(1e5 * std::sin(0.3 * i) + 2e4 * std::cos(0.05 * i * i / 100.0) + (i % 7) * 10));
  return v;
}

}  // namespace

// Consumers of the same channel, filter, family, dB scaling, window and
// length share one computation; phases are computed once any of them wants
// them; a dB consumer gets a computation of its own.
TEST(SbqPinyuCalCenter, SharingFollowsTheResult) {
  Stages s;
  View a, b, p, d;
  ASSERT_TRUE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitude, WindowHanning, kLengths, &a, &View::OnSpectrum));
  ASSERT_TRUE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitude, WindowHanning, kLengths, &b, &View::OnSpectrum));
  EXPECT_EQ(s.pinyu.ComputationCount(), 1u);
  const std::vector<int32_t> x = Signal(600);
  s.Run(1, {{ChannelCh1, &x}});
  ASSERT_EQ(a.infos.size(), 1u);
  EXPECT_TRUE(std::all_of(a.infos[0]->phases.begin(), a.infos[0]->phases.end(), [](double v) { return v == 0.0; }));
  ASSERT_TRUE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisPhase, WindowHanning, kLengths, &p, &View::OnSpectrum));
  ASSERT_TRUE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitudeDb, WindowHanning, kLengths, &d, &View::OnSpectrum));
  EXPECT_EQ(s.pinyu.ComputationCount(), 2u);
  s.Run(2, {{ChannelCh1, &x}});
  ASSERT_EQ(p.infos.size(), 1u);
  EXPECT_EQ(p.infos[0], a.infos[1]);
  EXPECT_EQ(p.types[0], AnalysisPhase);
  EXPECT_EQ(a.types[1], AnalysisAmplitude);
  EXPECT_TRUE(std::any_of(p.infos[0]->phases.begin(), p.infos[0]->phases.end(), [](double v) { return v != 0.0; }));
  ASSERT_EQ(d.infos.size(), 1u);
  EXPECT_NE(d.infos[0], a.infos[1]);
  EXPECT_NEAR(d.values[0][3], 20 * std::log10(a.values[1][3]), 1e-9);
  // Other lengths or windows are other computations; invalid lengths are refused.
  View w;
  EXPECT_TRUE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitude, WindowHamming, kLengths, &w, &View::OnSpectrum));
  EXPECT_FALSE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitude, WindowHamming, {1000, 8, 8, 8}, &w,
                                &View::OnSpectrum));
  EXPECT_FALSE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisAutoPower, WindowHamming, {8, 8, 256, 300}, &w,
                                &View::OnSpectrum));
  EXPECT_EQ(s.pinyu.ComputationCount(), 3u);
  for (View* v : {&a, &b, &p})
    s.pinyu.Unregister(ChannelCh1, nullptr, v->types.empty() ? AnalysisPhase : v->types[0], WindowHanning, kLengths, v);
  s.pinyu.Unregister(ChannelCh1, nullptr, AnalysisAmplitudeDb, WindowHanning, kLengths, &d);
  s.pinyu.Unregister(ChannelCh1, nullptr, AnalysisAmplitude, WindowHamming, kLengths, &w);
  EXPECT_EQ(s.pinyu.ComputationCount(), 0u);
  EXPECT_EQ(s.filters.SubscriptionCount(), 0u);
  EXPECT_TRUE(s.source.Records().empty());
}

// The cross types live on key 3 whatever key the caller gives, and compute
// once per pair of blocks with the same frame id.
TEST(SbqPinyuCalCenter, CrossComputationsLatchBothChannels) {
  Stages s;
  View v;
  ASSERT_TRUE(s.pinyu.Register(ChannelCh1, nullptr, AnalysisCrossCorrelation, WindowRectangle, kLengths, &v,
                               &View::OnSpectrum));
  ASSERT_EQ(s.pinyu.ComputationCount(), 1u);
  EXPECT_EQ(s.pinyu.At(0)->key, ChannelPair);
  EXPECT_EQ(s.filters.SubscriptionCount(), 2u);
  const std::vector<int32_t> x = Signal(700), y = Signal(300);
  s.Run(0, {{ChannelCh1, &x}});  // CH1 only, even at frame 0: nothing
  s.Run(7, {{ChannelCh1, &x}});
  EXPECT_TRUE(v.infos.empty());
  s.Run(7, {{ChannelCh2, &y}});
  EXPECT_EQ(v.infos.size(), 1u);
  s.Run(8, {{ChannelCh1, &x}, {ChannelCh2, &y}});
  EXPECT_EQ(v.infos.size(), 2u);
  // Lag 0 at index C/2 - 1 holds the sum of the products of the shorter overlap.
  double lag0 = 0;
  for (size_t i = 0; i < y.size(); ++i) lag0 += double(x[i]) * y[i];
  EXPECT_NEAR(v.values[1][511], lag0, 1e-6 * std::abs(lag0));
  // A cross power computation reads each channel within its own count.
  View cp;
  ASSERT_TRUE(s.pinyu.Register(ChannelCh2, nullptr, AnalysisCrossPowerDb, WindowHanning, kLengths, &cp,
                               &View::OnSpectrum));
  s.Run(9, {{ChannelCh1, &x}, {ChannelCh2, &y}});
  EXPECT_EQ(cp.infos.size(), 1u);
  s.pinyu.Unregister(ChannelCh2, nullptr, AnalysisCrossCorrelation, WindowRectangle, kLengths, &v);
  s.pinyu.Unregister(ChannelCh1, nullptr, AnalysisCrossPowerDb, WindowHanning, kLengths, &cp);
  EXPECT_EQ(s.pinyu.ComputationCount(), 0u);
  EXPECT_EQ(s.filters.SubscriptionCount(), 0u);
}

// Results against numpy/scipy: the FFT of a block shorter than N (window over
// the data, zero padding), its dB form, autocorrelation of a longer block and
// a Welch power spectrum.
TEST(SbqPinyuCalCenter, ResultsEqualNumpy) {
  QV_REQUIRE_PEER(!scipypython::Python().empty(), "python3 with numpy and scipy");
  const std::string dir = testenv::makeTempDir("pinyu");
  const std::vector<int32_t> x = Signal(2000);
  {
    std::ofstream out(dir + "/x.i32", std::ios::binary);
    out.write(reinterpret_cast<const char*>(x.data()), static_cast<std::streamsize>(x.size() * 4));
  }
  std::string log;
  ASSERT_EQ(scipypython::RunScript("pinyu_oracle.py", "'" + dir + "/x.i32' '" + dir + "'", &log), 0) << log;
  auto read = [&](const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> v(bytes.size() / 8);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
    return v;
  };
  Stages s;
  View fft, db, corr, welch;
  s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitude, WindowHanning, kLengths, &fft, &View::OnSpectrum);
  s.pinyu.Register(ChannelCh1, nullptr, AnalysisAmplitudeDb, WindowHanning, kLengths, &db, &View::OnSpectrum);
  s.pinyu.Register(ChannelCh2, nullptr, AnalysisAutoCorrelation, WindowRectangle, kLengths, &corr, &View::OnSpectrum);
  s.pinyu.Register(ChannelSum, nullptr, AnalysisAutoPower, WindowHamming, kLengths, &welch, &View::OnSpectrum);
  const std::vector<int32_t> first600(x.begin(), x.begin() + 600), first1000(x.begin(), x.begin() + 1000);
  const std::vector<int32_t> zeros(1000, 0);
  // CH1 600 samples; CH2 the whole 2000; CH1+CH2 over the shorter = 600... so
  // the Welch block is fed on its own below.
  s.Run(1, {{ChannelCh1, &first600}, {ChannelCh2, &x}});
  ASSERT_EQ(fft.values.size(), 1u);
  EXPECT_TRUE(oracle::CloseRelMax(fft.values[0], read("fft.f64"), 1e-9));
  ASSERT_EQ(db.values.size(), 1u);
  std::vector<double> wantDb = read("fftdb.f64");
  ASSERT_EQ(wantDb.size(), db.values[0].size());
  for (size_t k = 0; k < wantDb.size(); ++k) EXPECT_NEAR(db.values[0][k], wantDb[k], 1e-6) << k;
  ASSERT_EQ(corr.values.size(), 1u);
  EXPECT_TRUE(oracle::CloseRelMax(corr.values[0], read("acorr.f64"), 1e-9));
  s.Run(2, {{ChannelCh1, &first1000}, {ChannelCh2, &zeros}});  // CH1 + 0 = the first 1000 samples
  ASSERT_FALSE(welch.values.empty());
  EXPECT_TRUE(oracle::CloseRelMax(welch.values.back(), read("welch.f64"), 1e-9));
}

// Destroying the stage removes every computation and with it every
// subscription and record.
TEST(SbqPinyuCalCenter, DestructionUnsubscribes) {
  SbqSourceCenter source;
  SbqBoxingCalCenter boxing{&source};
  SbqFilterCalCenter filters{&boxing};
  {
    SbqPinyuCalCenter pinyu{&filters};
    View v;
    pinyu.Register(ChannelCh1, nullptr, AnalysisAutoPowerDb, WindowBlackman, kLengths, &v, &View::OnSpectrum);
    pinyu.Register(ChannelCh1, nullptr, AnalysisCrossPower, WindowBlackman, kLengths, &v, &View::OnSpectrum);
    EXPECT_EQ(source.Records().size(), 2u);
  }
  EXPECT_EQ(filters.SubscriptionCount(), 0u);
  EXPECT_TRUE(source.Records().empty());
}
