#include "ScopeFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cmath>
#include <fstream>

#include "TestEnv.h"
#include "dsp/CBasicFilter.h"
#include "framework/DockPane.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqChildFrm.h"
#include "scope/CSbqDoc.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqView.h"
#include "wavedata/WaveUpdateMsg.h"

namespace {

class TitledView : public CView {
 public:
  explicit TitledView(const char* title) : m_title(QString::fromUtf8(title)) {}
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    GetDocument()->SetTitle(m_title);
  }

 private:
  QString m_title;
};

}  // namespace

InstrumentParts FullScopeParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CMDIChildWnd>;
  p.hsfView = [] { return new TitledView("函数发生器"); };
  p.sbqTabView = NewObject<CSbqView>;
  p.jlyView = [] { return new TitledView("数据记录仪"); };
  p.sbqDoc = NewObject<CSbqDoc>;
  p.sbqFrame = NewObject<CSbqChildFrm>;
  p.sbqBoxingView = NewObject<CSbqBoxingView>;
  p.sbqLisaruView = NewObject<CSbqLisaruView>;
  p.sbqFenxiView = NewObject<CSbqFenxiView>;
  p.newSbqFrame = &CSbqMainFrm::CreateForApp;
  p.showSbqFrame = &CSbqMainFrm::ShowAgain;
  p.sbqOpenAnalysisView = [](CSbqMainFrm* f) { f->OpenAnalysisView(); };
  p.sbqOpenWaveformView = [](CSbqMainFrm* f) { f->OpenWaveformView(); };
  p.closeSbqFrame = &CSbqMainFrm::CloseForApp;
  return p;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::string FilterFixtureFolder() {
  const std::string dir = testenv::makeTempDir("filters");
  CFirFilter fir;
  EXPECT_TRUE(fir.SetDesign(1, 2, 8000, {1000, 2000, 0, 0}, {0.5, 0.25, 0.125}));
  EXPECT_TRUE(fir.Save(dir + "/a.fdd"));
  CIirFilter iir;
  EXPECT_TRUE(iir.SetDesign(1, 1, 0, 8000, {1, 2, 3, 4, 5, 6}, 2.0, 1, {0, 0.5, 0.5}, {0, -0.2, 1}));
  EXPECT_TRUE(iir.Save(dir + "/b.fdd"));
  WriteBytes(dir + "/c.fdd", {'X', 'Y', 'Z', 0, 0, 0});
  std::vector<uint8_t> cut = fir.Serialize();
  cut.resize(cut.size() - 8);
  WriteBytes(dir + "/d.fdd", cut);
  WriteBytes(dir + "/e.txt", {'1'});
  return dir;
}

void ClickScopeTab(CMainFrame* f) {
  QTest::mouseClick(f->GetTabBar(), Qt::LeftButton, {}, f->GetTabBar()->tabRect(1).center());
}

void Pump(int ms) { QTest::qWait(ms); }

std::vector<HeldSubscription> SubscriptionsOf(SbqCalCenterMng& pipeline, const void* user) {
  std::vector<HeldSubscription> out;
  pipeline.Lock();
  for (const FilteredSubscriber& s : pipeline.GetFilterCenter().Subscribers())
    if (s.user == user) out.push_back({s.key, s.filter});
  pipeline.Unlock();
  return out;
}

size_t ConsumerCount(SbqCalCenterMng& pipeline) {
  pipeline.Lock();
  const size_t n = pipeline.GetFilterCenter().Subscribers().size();
  pipeline.Unlock();
  return n;
}

SineSource::SineSource(double peak, double frequency, int32_t rate, int32_t count) : m_rate(rate) {
  m_samples.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    m_samples[static_cast<size_t>(i)] =
        static_cast<int32_t>(std::lround(peak * std::sin(2 * M_PI * frequency * i / rate)));
}

void SineSource::Deliver(CSbqMainFrm* frame, bool twoChannels) {
  WaveUpdateMsg msg;
  const int32_t n = static_cast<int32_t>(m_samples.size());
  msg.AddInfo(m_sequence, 1, n, sampletype::Int32Live, m_samples.data(), m_rate);
  if (twoChannels) msg.AddInfo(m_sequence, 2, n, sampletype::Int32Live, m_samples.data(), m_rate);
  ++m_sequence;
  CSbqMainFrm::OnWaveUpdate(frame, &msg);
}

NoticeRecorder::NoticeRecorder(DockPane* pane) : QObject(pane) { pane->installEventFilter(this); }

bool NoticeRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (WinMessage* m = AsWinMessage(event); m && m->message() == WM_ANALYSIS_VIEW_STATE)
    notices.push_back({reinterpret_cast<const void*>(m->wParam), *reinterpret_cast<AnalysisViewState*>(m->lParam)});
  return QObject::eventFilter(watched, event);
}

void ScopeTest::SetUp() {
  QDir(QString::fromStdString(testenv::configHome()) + "/tamsordianzi").removeRecursively();
  app = std::make_unique<CVelmApp>(FullScopeParts());
  ASSERT_TRUE(app->InitInstance());
  mainFrame = app->m_pMainFrame;
  ClickScopeTab(mainFrame);
  ASSERT_NE(Frame(), nullptr);
}

void ScopeTest::TearDown() {
  if (app->m_pMainFrame) app->m_pMainFrame->close();
  app.reset();
  QDir(QDir::homePath() + "/Quivarel").removeRecursively();
}

CSbqBoxingView* ScopeTest::WaveformView() const {
  return Frame() ? Frame()->m_viewsMng.FindWaveformView() : nullptr;
}
