// Serial capture from a user's seat, with a pseudo-terminal as the device:
// the settings set opens the port, the debugging dialog shows what arrives
// and sends what is typed, a port that goes away or is already in use is
// reported, a stop while data flows never blocks the window, and in the
// running application the stream appears as CH1 in the waveform view.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "AcquisitionRig.h"
#include "ScopeFixture.h"
#include "TestEnv.h"
#include "WriteWhole.h"
#include "dsp/SbqSubscription.h"
#include "platform/SerialPort.h"
#include "plot/AdvDsoPlot.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqComCapProperty.h"
#include "scope/CSbqComCtrlDlg.h"
#include "tests/platform/PtyPair.h"

namespace {

using C = CSbqComCapProperty;

// The longest the UI thread's event loop may go unserved. ThreadSanitizer
// makes the UI thread's own work (text layout, painting) several times
// slower; what the bound is for, a stop or a send that waits for a port
// thread, would still exceed it by far (the source's bounded waits are 500 ms
// and more).
#if defined(__SANITIZE_THREAD__)
constexpr double kMaxLoopGapMs = 300.0;
#else
constexpr double kMaxLoopGapMs = 100.0;
#endif

// The longest time the UI thread's event loop went without serving a 5 ms
// timer, less the time the thread stood ready but waited for a processor
// (the kernel's run-queue delay): a loaded machine does not count, code that
// runs long or waits for something on the UI thread does.
class LoopGapMeter {
 public:
  LoopGapMeter() : m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_clock.start();
    m_lastWait = RunQueueWaitNs();
    m_timer.start();
  }
  ~LoopGapMeter() {
    if (m_schedstat >= 0) ::close(m_schedstat);
  }
  double MaxGapMs() const { return m_maxNs / 1e6; }

 private:
  // The second field of schedstat: nanoseconds spent runnable but not running.
  int64_t RunQueueWaitNs() const {
    char buf[128] = {};
    if (m_schedstat < 0 || ::pread(m_schedstat, buf, sizeof buf - 1, 0) <= 0) return 0;
    long long running = 0, waiting = 0;
    return std::sscanf(buf, "%lld %lld", &running, &waiting) == 2 ? waiting : 0;
  }
  void Tick() {
    const int64_t now = m_clock.nsecsElapsed();
    const int64_t wait = RunQueueWaitNs();
    m_maxNs = std::max(m_maxNs, (now - m_last) - (wait - m_lastWait));
    m_last = now;
    m_lastWait = wait;
  }
  int m_schedstat;
  QTimer m_timer;
  QElapsedTimer m_clock;
  int64_t m_last = 0;
  int64_t m_lastWait = 0;
  int64_t m_maxNs = 0;
};

// Writes the chunk into the device end every period until stopped; a full
// line makes it wait (never past Stop), a closed one ends it.
class Feeder {
 public:
  Feeder(int masterFd, std::vector<uint8_t> chunk, int periodMs)
      : m_fd(masterFd), m_chunk(std::move(chunk)), m_periodMs(periodMs) {
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { Run(); });
  }
  ~Feeder() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Run() {
    while (WriteWhole(m_fd, m_chunk.data(), m_chunk.size(), m_stop))
      std::this_thread::sleep_for(std::chrono::milliseconds(m_periodMs));
  }
  int m_fd;
  std::vector<uint8_t> m_chunk;
  int m_periodMs;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

struct PtySerialRig : PaneRig {
  PtySerialRig() {
    EXPECT_TRUE(pty.ok());
    EXPECT_LE(pty.number, 99);
    ChooseSource("串口捕获");
    set = Current<C>();
    TypeInList(C::kPort, QStringLiteral("COM%1").arg(pty.number));
    host.calls.clear();
  }
  bool Ticked() { return dynamic_cast<CCheckBoxProp*>(Row(C::kOpen))->IsChecked(); }
  CSbqComCtrlDlg* OpenDialog() {
    ClickButton(C::kDialogButton);
    return set->Dialog();
  }
  // Types into the dialog's send edit and clicks "发送".
  static void Send(CSbqComCtrlDlg* d, bool hex, const QString& text) {
    if (d->HexSendBox()->isChecked() != hex) QTest::mouseClick(d->HexSendBox(), Qt::LeftButton);
    d->SendEdit()->setPlainText(text);  // (QTest types ASCII only)
    QTest::mouseClick(d->SendButton(), Qt::LeftButton);
  }

  PtyPair pty;
  C* set = nullptr;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

TEST(SerialCapture, OpenShowAndSendThroughThePortThenClose) {
  RecordingMessageBoxHandler boxes;
  PtySerialRig rig;
  ASSERT_TRUE(rig.set);
  ASSERT_EQ(rig.host.serial.GetPort(), rig.pty.number);
  rig.Choose(C::kSampleBits, "16");
  rig.host.trigger.Set(TriggerSoftware, TriggerLeft, TriggerRising, 7, 7);
  rig.ClickCheck(C::kOpen);
  ASSERT_TRUE(rig.host.serial.IsOpen()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_TRUE(rig.Ticked());
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2", "EnableCh1"}));
  const TriggerSettings t = rig.host.trigger.Snapshot();
  EXPECT_EQ((std::vector<int32_t>{t.mode, t.source, t.type, t.level, t.delay}),
            (std::vector<int32_t>{TriggerSoftware, TriggerEach, TriggerNone, 0, 0}));
  for (int id : {C::kPort, C::kBaud, C::kDataBits, C::kParity, C::kStopBits, C::kRate, C::kReadSize, C::kSampleBits,
                 C::kSign, C::kFrameGap})
    EXPECT_FALSE(rig.Row(id)->IsEnabled()) << id;
  EXPECT_TRUE(rig.Row(C::kOpen)->IsEnabled());
  EXPECT_TRUE(rig.Row(C::kDialogButton)->IsEnabled());
  EXPECT_TRUE(rig.set->IsCh1On());
  EXPECT_EQ(rig.set->GetOpenChannelCount(), 1);

  // Another source is refused without a word while the port is open.
  rig.ChooseSource("仿真模式");
  EXPECT_EQ(rig.Current<C>(), rig.set);
  EXPECT_TRUE(boxes.Texts().empty());

  ASSERT_TRUE(rig.pty.Write(Bytes({0xFF, 0x38})));
  QTRY_VERIFY_WITH_TIMEOUT(rig.host.blocks > 0, 3000);

  // The dialog shows each chunk, in decimal and, once ticked, in hex.
  CSbqComCtrlDlg* dialog = rig.OpenDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(rig.pty.Write(Bytes({0x0A, 0xFF})));
  QTRY_COMPARE_WITH_TIMEOUT(dialog->ReceivedEdit()->toPlainText().toStdString(), std::string("10 -1 "), 3000);
  QTest::mouseClick(dialog->HexDisplayBox(), Qt::LeftButton);
  ASSERT_TRUE(rig.pty.Write(Bytes({0x0A, 0xFF})));
  QTRY_COMPARE_WITH_TIMEOUT(dialog->ReceivedEdit()->toPlainText().toStdString(), std::string(" a ff "), 3000);

  // What is typed reaches the device end exactly.
  PtySerialRig::Send(dialog, true, QStringLiteral("01 a2 ff"));
  EXPECT_EQ(rig.pty.Read(3), Bytes({0x01, 0xA2, 0xFF}));
  PtySerialRig::Send(dialog, false, QStringLiteral("中文A"));
  EXPECT_EQ(rig.pty.Read(5), Bytes({0xD6, 0xD0, 0xCE, 0xC4, 0x41}));
  PtySerialRig::Send(dialog, true, QStringLiteral("1 23"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"发现不是十六进制数据(1)！"});
  EXPECT_TRUE(rig.pty.Read(1, 300).empty());
  boxes.Clear();
  QString many;
  for (int i = 0; i < 1001; ++i) many += QStringLiteral("%1 ").arg(i % 256, 2, 16, QLatin1Char('0'));
  dialog->HexSendBox()->setChecked(true);
  dialog->SendEdit()->setPlainText(many.trimmed());
  QTest::mouseClick(dialog->SendButton(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"最多一次发送1000个数，这次仅发送了前面的1000个数！"});
  const std::vector<uint8_t> got = rig.pty.Read(1001, 1000);
  ASSERT_EQ(got.size(), 1000u);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i % 256) << i;

  // Unticking stops the port, switches the views off and frees the rows.
  rig.host.calls.clear();
  rig.ClickCheck(C::kOpen);
  EXPECT_FALSE(rig.host.serial.IsOpen());
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2"}));
  EXPECT_TRUE(rig.Row(C::kBaud)->IsEnabled());
  EXPECT_TRUE(rig.set->CanClose());
  boxes.Clear();
  PtySerialRig::Send(dialog, false, QStringLiteral("x"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"发送失败,请确定串口是否打开！"});
}

TEST(SerialCapture, APortThatGoesAwayOrIsInUseIsReportedAndTheSetStaysStopped) {
  RecordingMessageBoxHandler boxes;
  {
    PtySerialRig rig;
    rig.ClickCheck(C::kOpen);
    ASSERT_TRUE(rig.host.serial.IsOpen());
    rig.pty.CloseMaster();  // the device is gone
    const std::string gone = "串口COM" + std::to_string(rig.pty.number) + "已断开，串口已关闭！";
    QTRY_VERIFY_WITH_TIMEOUT(boxes.Saw(gone), 3000);
    EXPECT_FALSE(rig.host.serial.IsOpen());
    EXPECT_FALSE(rig.Ticked());
    EXPECT_FALSE(rig.host.ch1View);
    EXPECT_TRUE(rig.Row(C::kBaud)->IsEnabled());
    EXPECT_TRUE(rig.set->CanClose());
  }
  boxes.Clear();
  {
    PtySerialRig rig;
    SerialPort other;  // another part of the program holds the port
    ASSERT_TRUE(other.OpenNode(rig.pty.slave, SerialLineSettings{}));
    rig.ClickCheck(C::kOpen);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"串口COM" + std::to_string(rig.pty.number) + "正被本程序的其他功能使用，打开失败！"});
    EXPECT_FALSE(rig.host.serial.IsOpen());
    EXPECT_FALSE(rig.Ticked());
    EXPECT_FALSE(rig.host.ch1View);
  }
}

TEST(SerialCapture, ASendThePortDoesNotTakeFailsAfterTwoSecondsWithoutFreezingTheWindow) {
  RecordingMessageBoxHandler boxes;
  PtySerialRig rig;
  rig.ClickCheck(C::kOpen);
  ASSERT_TRUE(rig.host.serial.IsOpen());
  CSbqComCtrlDlg* dialog = rig.OpenDialog();
  ASSERT_TRUE(dialog);
  // Nobody reads the device end: once its buffers are full the writer waits
  // for good, the slot stays full, and the next send has to wait for it. On
  // a loaded machine a send also waits when the writer has merely not run
  // yet; that one goes through within the wait, and the next one is tried.
  const std::string failed = "发送失败,请确定串口是否打开！";
  dialog->SendEdit()->setPlainText(QString(1000, u'z'));
  std::optional<LoopGapMeter> meter;
  QElapsedTimer waited;
  for (int i = 0; i < 1000 && !boxes.Saw(failed); ++i) {
    waited.start();
    QTest::mouseClick(dialog->SendButton(), Qt::LeftButton);
    if (!dialog->IsSending()) continue;
    EXPECT_FALSE(dialog->SendButton()->isEnabled());
    meter.emplace();
    QTRY_VERIFY_WITH_TIMEOUT(boxes.Saw(failed) || !dialog->IsSending(), 15000);  // generous for TSan under load
  }
  ASSERT_EQ(boxes.Texts(), std::vector<std::string>{failed});
  EXPECT_GE(waited.elapsed(), CSbqComCtrlDlg::kSendWaitMs);
  EXPECT_LT(meter->MaxGapMs(), kMaxLoopGapMs);
  EXPECT_FALSE(dialog->IsSending());
  EXPECT_TRUE(dialog->SendButton()->isEnabled());

  // The stop ends the writer's wait.
  QElapsedTimer stop;
  stop.start();
  rig.ClickCheck(C::kOpen);
  EXPECT_FALSE(rig.host.serial.IsOpen());
  EXPECT_LT(stop.elapsed(), 1000);
}

TEST(SerialCapture, StoppingAndClosingTheDialogWhileBytesFlowAtFullSpeedNeverBlocksTheWindow) {
  RecordingMessageBoxHandler boxes;
  PtySerialRig rig;
  rig.Type(C::kReadSize, "4096");
  rig.ClickCheck(C::kOpen);
  ASSERT_TRUE(rig.host.serial.IsOpen());
  QPointer<CSbqComCtrlDlg> dialog = rig.OpenDialog();
  ASSERT_TRUE(dialog);
  QTest::mouseClick(dialog->HexDisplayBox(), Qt::LeftButton);

  // The box's place, found once: the meter then counts no test-side layout.
  auto* openRow = dynamic_cast<CCheckBoxProp*>(rig.Row(C::kOpen));
  rig.Grid()->SetCurSel(openRow);
  rig.Grid()->viewport()->grab();
  const QPoint openBox = openRow->CheckRect().center();
  auto clickOpen = [&] { QTest::mouseClick(rig.Grid()->viewport(), Qt::LeftButton, {}, openBox); };

  // 921,600 baud carry 92,160 bytes a second: 922 bytes every 10 ms.
  std::vector<uint8_t> chunk(922);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7);
  Feeder feed(rig.pty.master, chunk, 10);
  // The first chunks shown set up the text view's fonts once; then measure.
  QTRY_VERIFY_WITH_TIMEOUT(!dialog->ReceivedEdit()->toPlainText().isEmpty(), 3000);
  QTest::qWait(300);
  LoopGapMeter meter;
  QTest::qWait(700);
  const int blocksBefore = rig.host.blocks;
  EXPECT_GT(blocksBefore, 10);

  clickOpen();  // stop while bytes flow
  EXPECT_FALSE(rig.host.serial.IsOpen());
  const int blocksAtStop = rig.host.blocks;
  QTest::qWait(300);
  EXPECT_EQ(rig.host.blocks, blocksAtStop);
  clickOpen();
  ASSERT_TRUE(rig.host.serial.IsOpen());
  QTest::qWait(500);
  dialog->close();  // close the dialog while bytes flow
  QTRY_VERIFY_WITH_TIMEOUT(!dialog, 1000);
  QTest::qWait(300);
  clickOpen();
  EXPECT_FALSE(rig.host.serial.IsOpen());
  feed.Stop();
  EXPECT_LT(meter.MaxGapMs(), kMaxLoopGapMs);
  EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
}

// The CH1 blocks the pipeline hands on.
struct Ch1Blocks {
  std::mutex lock;
  std::vector<std::vector<int32_t>> blocks;
  static bool OnBlock(void* user, BoxingFilterInfo* info) {
    auto* self = static_cast<Ch1Blocks*>(user);
    if (info && info->samples && info->count > 0) {
      std::lock_guard<std::mutex> g(self->lock);
      self->blocks.emplace_back(info->samples, info->samples + info->count);
    }
    return true;
  }
  std::vector<std::vector<int32_t>> Take() {
    std::lock_guard<std::mutex> g(lock);
    return blocks;
  }
};

class SerialCaptureInTheApplication : public ScopeTest {};

// A sawtooth of 200 samples from -2000 to 1980 in steps of 20, as 16-bit
// big-endian signed numbers.
std::vector<uint8_t> Sawtooth(int periods) {
  std::vector<uint8_t> out;
  for (int p = 0; p < periods; ++p)
    for (int k = 0; k < 200; ++k) {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(k * 20 - 2000));
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    }
  return out;
}

TEST_F(SerialCaptureInTheApplication, TheDevicesSixteenBitStreamIsCH1InTheWaveformView) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
  PaneDriver drive;
  drive.pane = dynamic_cast<CSbqPropertyCtrl*>(Frame()->AcquisitionPane());
  ASSERT_TRUE(drive.pane);
  ShowPaneTab(QStringLiteral("属性设置"));
  ASSERT_TRUE(WaveformView());
  AdvDsoPlot* plot = WaveformView()->GetDsoPlot();

  drive.ChooseSource("串口捕获");
  ASSERT_TRUE(drive.Current<C>());
  drive.Choose(C::kSampleBits, "16");
  drive.TypeInList(C::kPort, QStringLiteral("COM%1").arg(pty.number));
  ASSERT_EQ(Frame()->m_comCapWave.GetPort(), pty.number);

  Ch1Blocks ch1;
  SbqSubscription held =
      SbqSubscription::Filtered(&Frame()->m_calCenterMng, ChannelCh1, nullptr, &ch1, &Ch1Blocks::OnBlock);
  drive.ClickCheck(C::kOpen);
  ASSERT_TRUE(Frame()->m_comCapWave.IsOpen()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_TRUE(Frame()->m_viewsMng.IsCh1On());
  EXPECT_FALSE(Frame()->m_viewsMng.IsCh2On());

  Feeder feed(pty.master, Sawtooth(5), 20);
  QTRY_COMPARE_WITH_TIMEOUT(plot->GetReadoutTopLeft(), std::string("CH1: 最大值 1980 mV  最小值 -2000 mV 峰峰值 3980 mV"),
                            8000);
  feed.Stop();
  Pump(200);

  // Every sample the pipeline saw is the device's: each one 20 above the one
  // before, or the sawtooth's restart at -2000.
  const auto blocks = ch1.Take();
  ASSERT_FALSE(blocks.empty());
  int64_t samples = 0;
  for (const auto& b : blocks) {
    samples += static_cast<int64_t>(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
      ASSERT_TRUE(b[i] >= -2000 && b[i] <= 1980 && (b[i] + 2000) % 20 == 0) << b[i];
      if (i > 0) {
        ASSERT_TRUE(b[i] == b[i - 1] + 20 || (b[i] == -2000 && b[i - 1] == 1980)) << i;
      }
    }
  }
  EXPECT_GE(samples, 1000);

  // The trace: cyan over most of the plot's height around the centre line.
  QImage frame;
  ASSERT_TRUE(plot->RenderFrame(&frame));
  const IRect r = plot->PlotRect();
  int cyan = 0, top = r.bottom, bottom = r.top;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (frame.pixel(x, y) == qRgb(0, 255, 255)) ++cyan, top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_GT(cyan, 100);
  EXPECT_GT(bottom - top, r.Height() / 2);
  Frame()->grab().save(QString::fromStdString(testenv::binaryDir() + "/oscilloscope-serial.png"));

  drive.ClickCheck(C::kOpen);
  EXPECT_FALSE(Frame()->m_comCapWave.IsOpen());
  EXPECT_FALSE(Frame()->m_viewsMng.IsCh1On());
  EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
}

}  // namespace
