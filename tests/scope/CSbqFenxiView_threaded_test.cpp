// The analysis view on the real calculation pipeline (trigger off): its
// tracks hold what numpy computes from the same samples (amplitude spectra
// linear and in dB, Welch power, correlations), results reach only the track
// of the key they were registered under, a type change leaves every track
// with its new type's colour and axis, the view holds exactly the
// subscriptions its state asks for, and the traces are drawn in their
// colours at the right columns.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ScopeFixture.h"
#include "dsp/CBasicFilter.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/ColorRef.h"
#include "plot/AdvMathPlot.h"
#include "scope/CSbqFenxiView.h"
#include "tests/support/TestEnv.h"
#include "wavedata/plotpoints.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kRate = 48000;
const double kPi = 4 * std::atan(1.0);

std::vector<int32_t> Tones(std::initializer_list<std::pair<double, double>> tones, int32_t count) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    double s = 0;
    for (const auto& [frequency, amplitude] : tones) s += amplitude * std::sin(2 * kPi * frequency * i / kRate);
    v[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(s));
  }
  return v;
}

std::vector<int32_t> Noise(int32_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> d(-3000, 3000);
  std::vector<int32_t> v(static_cast<size_t>(count));
  for (int32_t& s : v) s = d(gen);
  return v;
}

// numpy's values (tests/scope/spectrum_oracle.py) for the arguments and sample blocks.
std::vector<double> Numpy(const std::string& args, const std::vector<std::vector<int32_t>>& blocks) {
  const std::string dir = testenv::makeTempDir("spectrum");
  std::string files;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string path = dir + "/b" + std::to_string(i) + ".i32";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(blocks[i].data()),
               static_cast<std::streamsize>(blocks[i].size() * sizeof(int32_t)));
    files += " '" + path + "'";
  }
  std::string out;
  const int rc = testenv::runCommand("/usr/bin/python3 '" + testenv::sourceDir() +
                                         "/tests/scope/spectrum_oracle.py' " + args + files + " 2>&1",
                                     &out);
  std::vector<double> v;
  if (rc != 0) {
    ADD_FAILURE() << "numpy failed: " << out;
    return v;
  }
  std::istringstream in(out);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Every value within 1e-9 of the largest one.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const double tolerance = 1e-9 * MaxAbs(want);
  size_t bad = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (!(std::fabs(got[i] - want[i]) <= tolerance) && bad++ < 5)
      ADD_FAILURE() << what << " [" << i << "]: " << got[i] << " numpy " << want[i];
  EXPECT_EQ(bad, 0u) << what;
}

std::vector<double> FromDb(const std::vector<double>& db, double scale) {
  std::vector<double> v(db.size());
  for (size_t i = 0; i < db.size(); ++i) v[i] = std::pow(10.0, db[i] / scale);
  return v;
}

// The two bins of the largest local maxima in the lower half.
std::pair<int64_t, int64_t> TwoPeaks(const std::vector<double>& v) {
  std::vector<std::pair<double, int64_t>> peaks;
  for (size_t k = 1; k + 1 < v.size() / 2; ++k)
    if (v[k] > v[k - 1] && v[k] >= v[k + 1]) peaks.push_back({v[k], static_cast<int64_t>(k)});
  std::sort(peaks.rbegin(), peaks.rend());
  if (peaks.size() < 2) return {-1, -1};
  return std::minmax(peaks[0].second, peaks[1].second);
}

class AnalysisView : public ::testing::Test {
 protected:
  void SetUp() override {
    mng.GetTrigger().SetType(TriggerNone);
    view = MakeView();
  }
  std::unique_ptr<CSbqFenxiView> MakeView() {
    auto v = std::make_unique<CSbqFenxiView>();
    v->m_pCalCenter = &mng;
    v->resize(1100, 600);
    v->OnInitialUpdate();
    return v;
  }
  // One block of CH1 (and CH2), dispatched before this returns.
  void Submit(const std::vector<int32_t>& ch1, const std::vector<int32_t>* ch2 = nullptr) {
    WaveUpdateMsg msg;
    ++seq;
    const int32_t n = static_cast<int32_t>(ch1.size());
    msg.AddInfo(seq, ChannelCh1, n, sampletype::Int32Live, ch1.data(), kRate);
    if (ch2) msg.AddInfo(seq, ChannelCh2, static_cast<int32_t>(ch2->size()), sampletype::Int32Live, ch2->data(), kRate);
    SubmitAndWait(mng, msg);
  }
  // A track's samples, one per column of a window over exactly its extent.
  std::vector<double> Track(const std::string& name, double* start = nullptr, double* span = nullptr) {
    WaveMng& t = view->GetWaveMng();
    double s = 0, len = 0;
    if (!t.GetTrackExtent(name, &s, &len)) return {};
    const int64_t n = t.GetTrackLength(name);
    if (start) *start = s;
    if (span) *span = len;
    plotpoints pts(static_cast<int32_t>(n));
    pts.xmin = s;
    pts.xmax = s + len;
    if (!t.GetPlotPoints(name, &pts, nullptr)) return {};
    std::vector<double> v(static_cast<size_t>(n), std::nan(""));
    for (int32_t i = 0; i < pts.len; ++i) {
      const int32_t c = pts.columns[static_cast<size_t>(i)];
      if (c >= 0 && c < n) {
        EXPECT_EQ(pts.mins[static_cast<size_t>(i)], pts.maxs[static_cast<size_t>(i)]) << name << " column " << c;
        v[static_cast<size_t>(c)] = pts.maxs[static_cast<size_t>(i)];
      }
    }
    return v;
  }
  std::vector<std::string> TrackNames() { return view->GetWaveMng().TrackNames(); }

  SbqCalCenterMng mng;
  std::unique_ptr<CSbqFenxiView> view;
  int32_t seq = 0;
};

}  // namespace

// A 1 kHz + 3 kHz two-tone on CH1 and a 2 kHz + 6 kHz one on CH2, through the
// pipeline, in linear and dB amplitude with two windows: each channel's track
// holds numpy's spectrum of its own samples, peaks at the tones' bins, CH1
// cyan on the left axis and CH2 red on the right, over 0 .. 48000 Hz.
TEST_F(AnalysisView, AmplitudeSpectraOfTwoTonesEqualNumpy) {
  const int32_t n = 8192;
  const std::vector<int32_t> ch1 = Tones({{1000, 3000}, {3000, 1500}}, n);
  const std::vector<int32_t> ch2 = Tones({{2000, 1000}, {6000, 2500}}, n);
  struct Case {
    int32_t type;
    int32_t window;
    const char* ch1Name;
    const char* ch2Name;
  };
  const Case cases[] = {
      {AnalysisAmplitude, WindowRectangle, "幅频(CH1)", "幅频(CH2)"},
      {AnalysisAmplitude, WindowHanning, "幅频(CH1)", "幅频(CH2)"},
      {AnalysisAmplitudeDb, WindowRectangle, "对数幅频(CH1)", "对数幅频(CH2)"},
      {AnalysisAmplitudeDb, WindowBlackman, "对数幅频(CH1)", "对数幅频(CH2)"},
  };
  view->EnableCh1();
  view->EnableCh2();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch1Name + std::string(" window ") + std::to_string(c.window));
    ASSERT_TRUE(view->SetAnalysisType(c.type));
    ASSERT_TRUE(view->SetWindow(c.window));
    Submit(ch1, &ch2);
    const bool db = c.type == AnalysisAmplitudeDb;
    const std::string args = "amp 8192 " + std::to_string(c.window) + (db ? " 1" : " 0");
    const std::vector<std::pair<const char*, const std::vector<int32_t>*>> channels = {{c.ch1Name, &ch1},
                                                                                        {c.ch2Name, &ch2}};
    for (const auto& [name, samples] : channels) {
      double start = -1, span = -1;
      const std::vector<double> got = Track(name, &start, &span);
      EXPECT_EQ(start, 0);
      EXPECT_EQ(span, kRate);
      const std::vector<double> want = Numpy(args, {*samples});
      if (db) {
        // The dB spectrum through its linear values, and the peaks' dB themselves.
        ExpectClose(FromDb(got, 20), FromDb(want, 20), name);
        const auto [a, b] = TwoPeaks(want);
        for (int64_t k : {a, b}) EXPECT_NEAR(got[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 1e-9 * 80);
      } else {
        ExpectClose(got, want, name);
      }
    }
    const std::vector<double> first = Track(c.ch1Name), second = Track(c.ch2Name);
    EXPECT_EQ(TwoPeaks(first), std::make_pair(int64_t{171}, int64_t{512}));  // 1000 and 3000 Hz of 48000/8192
    EXPECT_EQ(TwoPeaks(second), std::make_pair(int64_t{341}, int64_t{1024}));
    EXPECT_EQ(view->GetWaveMng().GetTrackColor(c.ch1Name), CSbqFenxiView::kCyan);
    EXPECT_EQ(view->GetWaveMng().GetTrackAxis(c.ch1Name), -1);
    EXPECT_EQ(view->GetWaveMng().GetTrackColor(c.ch2Name), CSbqFenxiView::kRed);
    EXPECT_EQ(view->GetWaveMng().GetTrackAxis(c.ch2Name), 1);
    // The old type's tracks went with its subscriptions.
    EXPECT_EQ(TrackNames().size(), 2u);
  }
  // The peak of the rectangle spectrum is half the tone's amplitude at an exact bin.
  ASSERT_TRUE(view->SetAnalysisType(AnalysisAmplitude));
  ASSERT_TRUE(view->SetWindow(WindowRectangle));
  Submit(ch1, &ch2);
  EXPECT_NEAR(Track("幅频(CH1)")[512], 750, 5);
}

// Welch auto power of CH1 (linear and dB) and the cross power of the pair
// against a numpy re-implementation: W/2 points over 0 .. fs/2.
TEST_F(AnalysisView, WelchPowerSpectraEqualNumpy) {
  const std::vector<int32_t> ch1 = Tones({{1000, 3000}, {3000, 1500}}, 9000);
  std::vector<int32_t> ch2 = Noise(9000, 7);
  for (size_t i = 0; i < ch2.size(); ++i) ch2[i] = ch2[i] / 4 + ch1[i] / 2;
  view->EnableCh1();
  view->EnableCh2();
  ASSERT_TRUE(view->SetWelchLengths(4096, 1500));
  ASSERT_TRUE(view->SetWindow(WindowHamming));
  struct Case {
    int32_t type;
    const char* name;
    bool db;
    bool cross;
  };
  const Case cases[] = {
      {AnalysisAutoPower, "自功率谱(CH1)", false, false},
      {AnalysisAutoPowerDb, "对数自功率谱(CH1)", true, false},
      {AnalysisCrossPower, "互功率谱", false, true},
      {AnalysisCrossPowerDb, "对数互功率谱", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(view->SetAnalysisType(c.type));
    Submit(ch1, &ch2);
    double start = -1, span = -1;
    const std::vector<double> got = Track(c.name, &start, &span);
    EXPECT_EQ(got.size(), 2048u);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(span, kRate / 2);
    std::vector<std::vector<int32_t>> blocks = {ch1};
    if (c.cross) blocks.push_back(ch2);
    const std::vector<double> want = Numpy(std::string("welch 4096 1500 3 ") + (c.db ? "1" : "0"), blocks);
    if (c.db)
      ExpectClose(FromDb(got, 10), FromDb(want, 10), c.name);
    else
      ExpectClose(got, want, c.name);
    // CH2's own auto spectrum beside CH1's; the pair's one track.
    EXPECT_EQ(TrackNames().size(), c.cross ? 1u : 2u);
  }
}

// Correlations over C points from 1 - C/2: the autocorrelation's maximum is
// at x = 0, CH2 = CH1 delayed by 10 samples peaks at lag +10 with a positive
// peak (and a negated CH2 with a negative one); values equal numpy's.
TEST_F(AnalysisView, CorrelationLagsAndValuesEqualNumpy) {
  const int32_t c = 4096;
  const std::vector<int32_t> x = Noise(c, 11);
  std::vector<int32_t> delayed(static_cast<size_t>(c), 0), negated(static_cast<size_t>(c), 0);
  for (int32_t i = 10; i < c; ++i) delayed[static_cast<size_t>(i)] = x[static_cast<size_t>(i - 10)];
  for (int32_t i = 0; i < c; ++i) negated[static_cast<size_t>(i)] = -delayed[static_cast<size_t>(i)];
  view->EnableCh1();
  view->EnableCh2();
  ASSERT_TRUE(view->SetCorrelationLength(c));
  auto lagOfExtreme = [](const std::vector<double>& v, double start, bool maximum) {
    const auto it = maximum ? std::max_element(v.begin(), v.end()) : std::min_element(v.begin(), v.end());
    return static_cast<int64_t>(it - v.begin()) + static_cast<int64_t>(start);
  };

  ASSERT_TRUE(view->SetAnalysisType(AnalysisAutoCorrelation));
  Submit(x, &delayed);
  double start = 0, span = 0;
  const std::vector<double> auto1 = Track("自相关(CH1)", &start, &span);
  EXPECT_EQ(start, 1 - c / 2);
  EXPECT_EQ(span, c);
  EXPECT_EQ(lagOfExtreme(auto1, start, true), 0);
  ExpectClose(auto1, Numpy("corr 4096", {x, x}), "自相关(CH1)");
  EXPECT_EQ(view->GetWaveMng().GetTrackColor("自相关(CH2)"), CSbqFenxiView::kBlue);

  ASSERT_TRUE(view->SetAnalysisType(AnalysisCrossCorrelation));
  Submit(x, &delayed);
  const std::vector<double> cross = Track("互相关", &start);
  EXPECT_EQ(lagOfExtreme(cross, start, true), 10);
  EXPECT_GT(*std::max_element(cross.begin(), cross.end()), 0);
  ExpectClose(cross, Numpy("corr 4096", {x, delayed}), "互相关");
  Submit(x, &negated);
  const std::vector<double> anti = Track("互相关", &start);
  EXPECT_EQ(lagOfExtreme(anti, start, false), 10);
  // The axis holds the negative peak.
  EXPECT_LE(view->GetMathPlot()->LeftAxis().minimum, *std::min_element(anti.begin(), anti.end()));
  // -C/2 .. C/2, the ends at the plot's next multiples of its 10 divisions.
  EXPECT_EQ(view->GetMathPlot()->GetMathXRange().minimum, -2050);
  EXPECT_EQ(view->GetMathPlot()->GetMathXRange().maximum, 2050);
}

namespace {

// A result handed to the view as the stage would, without the pipeline.
struct FakeResult {
  FakeResult(int32_t type, int32_t key) : info(nullptr, type, nullptr, key, 0, PinyuLengths{}) {
    block.sampleRate = kRate;
    data.block = &block;
    info.ch1Data = &data;
    info.valid = true;
  }
  SbqCalMsg block{ChannelCh1};
  BoxingFilterInfo data{ChannelCh1, nullptr, nullptr};
  PinyuInfo info;
};

}  // namespace

// Results go only to the tracks of the key the view registered for its data
// source, and results of a type the view has left are dropped.
TEST_F(AnalysisView, ResultsAreRoutedByTheirKeyAndStaleTypesDropped) {
  struct Case {
    const char* what;
    int32_t source;  // after CH1 and CH2 are on
    int32_t viewType;
    int32_t resultType;
    int32_t key;
    std::vector<std::string> tracks;
  };
  const Case cases[] = {
      {"CH1 result", 0, AnalysisAmplitude, AnalysisAmplitude, ChannelCh1, {"幅频(CH1)"}},
      {"CH2 result", 0, AnalysisAmplitude, AnalysisAmplitude, ChannelCh2, {"幅频(CH2)"}},
      {"result of a left type", 0, AnalysisAmplitudeDb, AnalysisAmplitude, ChannelCh1, {}},
      {"combined result", ChannelSum, AnalysisAmplitude, AnalysisAmplitude, ChannelSum, {"幅频(合成)"}},
      {"CH1 result in a combined display", ChannelSum, AnalysisAmplitude, AnalysisAmplitude, ChannelCh1, {}},
      {"another combined key", ChannelSum, AnalysisAmplitude, AnalysisAmplitude, ChannelProduct, {}},
      {"pair result", 0, AnalysisCrossCorrelation, AnalysisCrossCorrelation, ChannelPair, {"互相关"}},
      {"two-trace type", 0, AnalysisAmplitudePhase, AnalysisAmplitudePhase, ChannelCh2, {"幅频(CH2)", "相频(CH2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view = MakeView();
    view->EnableCh1();
    view->EnableCh2();
    ASSERT_TRUE(view->SetAnalysisType(c.viewType));
    ASSERT_TRUE(view->SetDataSource(c.source));
    for (const std::string& name : TrackNames()) view->GetWaveMng().RemoveTrack(name);
    FakeResult r(c.resultType, c.key);
    view->OnSpectrumData(&r.info, c.resultType);
    std::vector<std::string> names = TrackNames();
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = c.tracks;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
  }
  // The two-trace type's colours and axes: amplitudes left, phases right.
  view = MakeView();
  view->EnableCh1();
  view->EnableCh2();
  ASSERT_TRUE(view->SetAnalysisType(AnalysisAmplitudeDbPhase));
  for (int32_t key : {ChannelCh1, ChannelCh2}) {
    FakeResult r(AnalysisAmplitudeDbPhase, key);
    view->OnSpectrumData(&r.info, AnalysisAmplitudeDbPhase);
  }
  WaveMng& t = view->GetWaveMng();
  using Look = std::tuple<int32_t, int8_t>;
  EXPECT_EQ(Look(t.GetTrackColor("对数幅频(CH1)"), t.GetTrackAxis("对数幅频(CH1)")), Look(CSbqFenxiView::kCyan, -1));
  EXPECT_EQ(Look(t.GetTrackColor("对数幅频(CH2)"), t.GetTrackAxis("对数幅频(CH2)")), Look(CSbqFenxiView::kRed, -1));
  EXPECT_EQ(Look(t.GetTrackColor("相频(CH1)"), t.GetTrackAxis("相频(CH1)")), Look(CSbqFenxiView::kYellow, 1));
  EXPECT_EQ(Look(t.GetTrackColor("相频(CH2)"), t.GetTrackAxis("相频(CH2)")), Look(CSbqFenxiView::kBlue, 1));
}

// A view switched from each spectrum type to each other one (all pairs that
// share track names among them) ends, after the next block, with the tracks
// of a view opened on the new type: the same names, each in that view's
// colour on that view's axis. Plain CH1/CH2 and a combined channel.
TEST_F(AnalysisView, TypeChangesGiveEveryTrackItsNewTypesLook) {
  const int32_t types[] = {AnalysisAmplitude, AnalysisAmplitudeDb, AnalysisPhase, AnalysisAmplitudePhase,
                           AnalysisAmplitudeDbPhase};
  const int32_t n = 1024;
  const std::vector<int32_t> ch1 = Tones({{3000, 2000}}, n);
  const std::vector<int32_t> ch2 = Tones({{6000, 1000}}, n);
  using Look = std::tuple<std::string, int32_t, int8_t>;
  auto looks = [](CSbqFenxiView& v) {
    std::vector<Look> all;
    for (const std::string& name : v.GetWaveMng().TrackNames())
      all.emplace_back(name, v.GetWaveMng().GetTrackColor(name), v.GetWaveMng().GetTrackAxis(name));
    std::sort(all.begin(), all.end());
    return all;
  };
  auto open = [&](int32_t type, int32_t source) {
    std::unique_ptr<CSbqFenxiView> v = MakeView();
    EXPECT_TRUE(v->SetFftLength(n));
    EXPECT_TRUE(v->SetAnalysisType(type));
    v->EnableCh1();
    v->EnableCh2();
    EXPECT_TRUE(v->SetDataSource(source));
    return v;
  };
  for (const int32_t source : {int32_t{0}, int32_t{ChannelSum}}) {
    std::vector<std::unique_ptr<CSbqFenxiView>> opened;
    for (int32_t type : types) opened.push_back(open(type, source));
    view = open(AnalysisAmplitude, source);
    for (size_t from = 0; from < std::size(types); ++from) {
      for (size_t to = 0; to < std::size(types); ++to) {
        if (from == to) continue;
        SCOPED_TRACE("source " + std::to_string(source) + ", type " + std::to_string(types[from]) + " to " +
                     std::to_string(types[to]));
        ASSERT_TRUE(view->SetAnalysisType(types[from]));
        Submit(ch1, &ch2);
        ASSERT_TRUE(view->SetAnalysisType(types[to]));
        Submit(ch1, &ch2);
        const std::vector<Look> want = looks(*opened[to]);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(looks(*view), want);
      }
    }
  }
}

namespace {

struct Held {
  int32_t key;
  const CBasicFilter* filter;
  int32_t type;
  int64_t length;  // the family's length (FFT N, correlation C or Welch W)
  bool operator<(const Held& o) const {
    return std::tie(key, filter, type, length) < std::tie(o.key, o.filter, o.type, o.length);
  }
  bool operator==(const Held& o) const {
    return std::tie(key, filter, type, length) == std::tie(o.key, o.filter, o.type, o.length);
  }
};

std::ostream& operator<<(std::ostream& os, const Held& h) {
  return os << "{key " << h.key << " filter " << h.filter << " type " << std::hex << h.type << std::dec << " length "
            << h.length << "}";
}

// The spectrum stage's consumers that are this user.
std::vector<Held> SpectrumSubscriptions(SbqCalCenterMng& mng, const void* user) {
  std::vector<Held> out;
  mng.Lock();
  SbqPinyuCalCenter& stage = mng.GetPinyuCenter();
  for (size_t i = 0; i < stage.ComputationCount(); ++i) {
    const PinyuInfo* info = stage.At(i);
    const int64_t length = AnalysisFamily(info->type) == AnalysisFamilyFft           ? info->fftLength
                           : AnalysisFamily(info->type) == AnalysisFamilyCorrelation ? info->correlationLength
                                                                                     : info->welchLength;
    for (const pinyucallback& c : info->Consumers())
      if (c.user == user) out.push_back({info->key, info->Filter(), c.type, length});
  }
  mng.Unlock();
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<CBasicFilter> MakeFir(double gain) {
  auto f = std::make_shared<CFirFilter>();
  EXPECT_TRUE(f->SetDesign(0, 1, kRate, {1000, 2000, 0, 0}, {gain, 0.0, 0.0}));
  return f;
}

}  // namespace

// Sequences of switches and setters: after each step the stage holds exactly
// the subscriptions the view's state asks for (the pair with the CH2 filter),
// and closing the view leaves none.
TEST_F(AnalysisView, HoldsExactlyTheSubscriptionsOfItsState) {
  const auto f1 = MakeFir(1.0), f2 = MakeFir(0.5), fc = MakeFir(0.25);
  const int32_t A = AnalysisAmplitude, X = AnalysisCrossCorrelation, P = AnalysisCrossPower;
  struct Step {
    const char* what;
    std::function<void(CSbqFenxiView&)> act;
    std::vector<Held> want;
  };
  const std::vector<Step> steps = {
      {"nothing on", [](CSbqFenxiView&) {}, {}},
      {"CH1 on", [](CSbqFenxiView& v) { v.EnableCh1(); }, {{1, nullptr, A, 8192}}},
      {"CH2 on", [](CSbqFenxiView& v) { v.EnableCh2(); }, {{1, nullptr, A, 8192}, {2, nullptr, A, 8192}}},
      {"filters set, filtering off",
       [&](CSbqFenxiView& v) {
         v.SetFilter(1, f1);
         v.SetFilter(2, f2);
         v.SetFilter(3, fc);
       },
       {{1, nullptr, A, 8192}, {2, nullptr, A, 8192}}},
      {"filtering on", [](CSbqFenxiView& v) { v.EnableFiltering(true); },
       {{1, f1.get(), A, 8192}, {2, f2.get(), A, 8192}}},
      {"sum", [](CSbqFenxiView& v) { v.SetDataSource(ChannelSum); }, {{4, fc.get(), A, 8192}}},
      {"cross correlation ends the sum", [](CSbqFenxiView& v) { v.SetAnalysisType(AnalysisCrossCorrelation); },
       {{3, f2.get(), X, 8192}}},
      {"CH1 filter does not move the pair", [&](CSbqFenxiView& v) { v.SetFilter(1, nullptr); },
       {{3, f2.get(), X, 8192}}},
      {"correlation length", [](CSbqFenxiView& v) { v.SetCorrelationLength(1024); }, {{3, f2.get(), X, 1024}}},
      {"CH1 off keeps the pair", [](CSbqFenxiView& v) { v.DisableCh1(); }, {{3, f2.get(), X, 1024}}},
      {"CH2 off drops it", [](CSbqFenxiView& v) { v.DisableCh2(); }, {}},
      {"both on again", [](CSbqFenxiView& v) {
         v.EnableCh1();
         v.EnableCh2();
       },
       {{3, f2.get(), X, 1024}}},
      {"cross power", [](CSbqFenxiView& v) { v.SetAnalysisType(AnalysisCrossPower); }, {{3, f2.get(), P, 8192}}},
      {"Welch FFT only", [](CSbqFenxiView& v) { v.SetWelchLengths(16384, 2000); }, {{3, f2.get(), P, 16384}}},
      {"product ends the cross type", [](CSbqFenxiView& v) { v.SetDataSource(ChannelProduct); },
       {{32, fc.get(), A, 8192}}},
      {"FFT length", [](CSbqFenxiView& v) { v.SetFftLength(2048); }, {{32, fc.get(), A, 2048}}},
      {"filtering off", [](CSbqFenxiView& v) { v.EnableFiltering(false); }, {{32, nullptr, A, 2048}}},
      {"CH1 off keeps the product", [](CSbqFenxiView& v) { v.DisableCh1(); }, {{32, nullptr, A, 2048}}},
      {"plain again", [](CSbqFenxiView& v) { v.SetDataSource(0); }, {{2, nullptr, A, 2048}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(*view);
    std::vector<Held> want = s.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SpectrumSubscriptions(mng, view.get()), want);
  }
  // A second view copies the state and holds the same; closing each leaves
  // the other's alone, and none at the end.
  std::unique_ptr<CSbqFenxiView> second = MakeView();
  second->CopyStateFrom(*view);
  EXPECT_EQ(second->GetFftLength(), 2048);
  EXPECT_EQ(SpectrumSubscriptions(mng, second.get()), SpectrumSubscriptions(mng, view.get()));
  const void* first = view.get();
  view.reset();
  EXPECT_TRUE(SpectrumSubscriptions(mng, first).empty());
  EXPECT_EQ(SpectrumSubscriptions(mng, second.get()).size(), 1u);
  second.reset();
  mng.Lock();
  EXPECT_EQ(mng.GetPinyuCenter().ComputationCount(), 0u);
  EXPECT_TRUE(mng.GetFilterCenter().Subscribers().empty());
  mng.Unlock();
}

// Values the stage does not take are refused and change nothing; a value
// already held is taken at once.
TEST_F(AnalysisView, SettersRefuseWhatTheStageCannotCompute) {
  view->EnableCh1();
  EXPECT_FALSE(view->SetFftLength(1000));
  EXPECT_FALSE(view->SetCorrelationLength(4));
  EXPECT_FALSE(view->SetWelchLengths(1024, 2000));
  EXPECT_FALSE(view->SetWindow(5));
  EXPECT_FALSE(view->SetDataSource(6));
  EXPECT_FALSE(view->SetAnalysisType(0x10000001));
  EXPECT_FALSE(view->SetFilter(4, nullptr));
  EXPECT_EQ(view->GetFftLength(), 8192);
  EXPECT_EQ(view->GetWelchFftLength(), 8192);
  EXPECT_EQ(view->GetWelchSegmentLength(), 2000);
  EXPECT_EQ(SpectrumSubscriptions(mng, view.get()), (std::vector<Held>{{1, nullptr, AnalysisAmplitude, 8192}}));
  EXPECT_TRUE(view->SetWelchLengths(8192, 2000));
  EXPECT_TRUE(view->SetAnalysisType(AnalysisAmplitude));
}

// The drawn traces: CH1's 6 kHz tone is cyan and peaks at its column, CH2's
// 12 kHz tone red at its own; the titles and captions of the type.
TEST_F(AnalysisView, TracesAreDrawnInTheirColoursAtTheTonesColumns) {
  const std::vector<int32_t> ch1 = Tones({{6000, 3000}}, 8192);
  const std::vector<int32_t> ch2 = Tones({{12000, 3000}}, 8192);
  view->EnableCh1();
  view->EnableCh2();
  Submit(ch1, &ch2);
  AdvMathPlot* plot = view->GetMathPlot();
  EXPECT_EQ(plot->ShownTitle(), "线性频谱");
  QImage img;
  ASSERT_TRUE(plot->RenderFrame(&img));
  const IRect area = plot->Layout().plot;
  const IRect legend = plot->Layout().legend;
  const int width = area.Width();
  // The topmost pixel of a colour in the plot area between two columns, outside the legend.
  auto top = [&](COLORREF colour, int from, int to) {
    const QRgb want = RgbFromColorRef(colour) & 0xFFFFFFu;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = from; x < to; ++x)
        if (!legend.Contains(x, y) && (img.pixel(x, y) & 0xFFFFFFu) == want) return std::make_pair(x, y);
    return std::make_pair(-1, -1);
  };
  // The row of a value on an axis.
  auto row = [&](const YAxisInfo& ax, double v) {
    return area.bottom - (v - ax.minimum) / (ax.maximum - ax.minimum) * area.Height();
  };
  const int middle = area.left + width / 2;
  // Below half the rate: the tones; above it their mirror images, clear of the legend.
  EXPECT_NEAR(top(CSbqFenxiView::kCyan, area.left, middle).first, area.left + width * 6000.0 / kRate, 2);
  EXPECT_NEAR(top(CSbqFenxiView::kRed, area.left, middle).first, area.left + width * 12000.0 / kRate, 2);
  const auto cyanMirror = top(CSbqFenxiView::kCyan, middle, area.right);
  const auto redMirror = top(CSbqFenxiView::kRed, middle, area.right);
  EXPECT_NEAR(cyanMirror.first, area.left + width * 42000.0 / kRate, 2);
  EXPECT_NEAR(redMirror.first, area.left + width * 36000.0 / kRate, 2);
  // Each at half the tone's amplitude on its own axis.
  EXPECT_NEAR(cyanMirror.second, row(plot->LeftAxis(), 1500), 2);
  EXPECT_NEAR(redMirror.second, row(plot->RightAxis(), 1500), 2);
  // Yellow (the COLORREF misread as RGB) appears nowhere.
  EXPECT_EQ(top(CSbqFenxiView::kYellow, area.left, area.right).first, -1);

  ASSERT_TRUE(view->SetAnalysisType(AnalysisAutoCorrelation));
  EXPECT_EQ(plot->ShownTitle(), "自相关");
  ASSERT_TRUE(view->SetAnalysisType(AnalysisAmplitudeDbPhase));
  EXPECT_EQ(plot->ShownTitle(), "对数/相位 频谱");
}
