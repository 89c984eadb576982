/*
 * Coordinates recording. A source, either the sound card in m_waveIn or an optional USB device in
 * m_pUsbWave, delivers blocks on its own thread through the static OnWaveData. OnBlock writes each
 * block to the record file and appends the same samples to the CH1 and CH2 tracks. It rolls over
 * to a new file when the current one is full and scrolls the view along. UI work from that thread
 * is queued onto m_ui, which also owns a 500 ms timer that refreshes the status text while
 * recording. StartRecord sets up the file and tracks before it starts the source. Every path that
 * ends a recording stops the source before it closes the file. ImportFile passes imports to
 * m_import and refuses them while recording.
 */
#include "recorder/JlyMngCenter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <cstdio>
#include <limits>

#include "app/CMainFrame.h"
#include "framework/DockPane.h"
#include "app/CVelmApp.h"
#include "framework/DocTemplate.h"
#include "framework/WinMessage.h"
#include "platform/MessageBox.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyTrackStyle.h"

using jly::FileKey;
using jly::kCh1Colour;
using jly::kCh2Colour;

namespace {

// Appended to the record path in the status text while a recording runs.
const char* const kRecordingSuffix = "  记录中...";

TempFileMng* AppTempFiles() {
  CVelmApp* app = VelmApp();
  return app ? &app->m_tempFileMng : nullptr;
}

// The end of a track in X units (start plus length), or 0 when the registry does not know the
// track.
double TrackEnd(const WaveMng& mng, const std::string& name) {
  double start = 0, length = 0;
  return mng.GetTrackExtent(name, &start, &length) ? start + length : 0.0;
}

}  // namespace

// m_waveIn calls back into this centre through OnWaveData. m_ui is a plain QObject that owns the
// text timer and receives the calls queued from the source thread.
JlyMngCenter::JlyMngCenter(TempFileMng* tempFiles)
    : m_waveIn(this, &JlyMngCenter::OnWaveData),
      m_waveMng(tempFiles ? tempFiles : AppTempFiles()),
      m_ui(std::make_unique<QObject>()) {
  m_waveIn.m_channels = 2;
  m_waveIn.m_sampleRate = 48000;
  m_waveIn.m_bitsPerSample = 16;
  // At 2 channels of 16 bits, a frame takes 4 bytes, so 192000 bytes hold 48000 frames, one second
  // at 48000 Hz.
  m_waveIn.m_bufferBytes = 192000;
  m_textTimer = new QTimer(m_ui.get());
  m_textTimer->setInterval(500);
  QObject::connect(m_textTimer, &QTimer::timeout, m_ui.get(), [this] { RefreshRecordingText(); });
}

JlyMngCenter::~JlyMngCenter() {
  // The source stops before anything it writes into goes.
  EndForShutdown();
  // The USB source is released only after EndForShutdown has stopped it.
  m_pUsbWave.reset();
}

bool JlyMngCenter::FindView(CMultiDocTemplate* tmpl) {
  if (!tmpl) return false;
  // m_pView is atomic because the source thread reads it in OnBlock.
  m_pView = tmpl->FindFirstView<CJlyView>();
  return m_pView.load() != nullptr;
}

bool JlyMngCenter::OnWaveData(void* centre, WaveUpdateMsg* msg) {
  // The first argument is the centre that was registered as the callback's context. The callback
  // returns true whether or not it had anything to do.
  if (centre && msg) static_cast<JlyMngCenter*>(centre)->OnBlock(msg);
  return true;
}

// On the source's thread.
void JlyMngCenter::OnBlock(WaveUpdateMsg* msg) {
  // Read once per block. StartRecord sets these before the source starts, and FinishRecording
  // clears them.
  const bool ch1 = m_recCh1.load(), ch2 = m_recCh2.load();
  const WaveUpdateMsfInfo* e1 = nullptr;
  const WaveUpdateMsfInfo* e2 = nullptr;
  for (int32_t i = 0; i < msg->count; ++i) {
    const WaveUpdateMsfInfo* e = msg->GetInfoAt(i);
    if (!e || !e->data || e->count <= 0) continue;
    // The first non-empty entry of each channel is used, and later entries for the same channel
    // are ignored.
    if (e->channel == 1 && !e1) e1 = e;
    if (e->channel == 2 && !e2) e2 = e;
  }
  // With only CH2 recorded, its entry becomes the first; a second entry is used only when both
  // channels are recorded.
  const WaveUpdateMsfInfo* first = ch1 ? e1 : (ch2 ? e2 : nullptr);
  const WaveUpdateMsfInfo* second = ch1 && ch2 ? e2 : nullptr;
  if (!first || first->sampleType != sampletype::Int32Live ||
      (ch1 && ch2 && (!second || second->count != first->count || second->sampleType != first->sampleType))) {
    // A two-channel file takes whole frames only: a block without both
    // channels cannot be recorded.
    if (first || second) ++m_droppedBlocks;
    return;
  }
  // Matches the track names that StartRecord creates.
  const std::string name1 = ch1 ? "CH1" : "CH2";
  const std::string name2 = "CH2";
  const auto* s1 = static_cast<const int32_t*>(first->data);
  const auto* s2 = second ? static_cast<const int32_t*>(second->data) : nullptr;
  // The end before appending; it decides below whether the window scrolls.
  const double oldEnd = std::max(TrackEnd(m_waveMng, name1), second ? TrackEnd(m_waveMng, name2) : 0.0);

  const int64_t n = first->count;
  int64_t done = 0;
  while (done < n) {
    // The number of frames the current file takes before it must roll over; 0 means roll now.
    const int64_t room = m_recordMng.FramesBeforeRoll();
    if (room == std::numeric_limits<int64_t>::max()) break;  // the file is closed
    if (room == 0) {
      // A failed roll-over stops writing, and the rest of this block is lost.
      if (!m_recordMng.RollOver()) break;
      const std::string path = m_recordMng.GetPath();
      // The tracks continue into the new file. The UI is told through a queued call because this
      // runs on the source thread.
      m_waveMng.ContinueTrackInFile(name1, FileKey(path), path);
      if (second) m_waveMng.ContinueTrackInFile(name2, FileKey(path), path);
      QMetaObject::invokeMethod(m_ui.get(), [this] {
        AnnounceFile();
        RefreshRecordingText();
      }, Qt::QueuedConnection);
      continue;
    }
    // For example, a 4800-frame block with room for 1000 writes 1000 frames, rolls over, and then
    // writes the other 3800.
    const int64_t k = std::min(n - done, room);
    const int64_t got = m_recordMng.WriteBlock(s1 + done, s2 ? s2 + done : nullptr, k, first->sampleType);
    // The tracks take exactly what reached the file.
    if (got > 0) {
      m_waveMng.AppendTrackSamples(name1, s1 + done, got);
      if (second) m_waveMng.AppendTrackSamples(name2, s2 + done, got);
      done += got;
    }
    // A short write ends the block; the cause is left in the record manager's failure text.
    if (got < k) break;
  }
  // The exchange queues one FinishAfterFailure per failure until that call clears the flag.
  if (!m_recordMng.GetFailure().empty() && !m_failureQueued.exchange(true))
    QMetaObject::invokeMethod(m_ui.get(), [this] { FinishAfterFailure(); }, Qt::QueuedConnection);

  // EndForShutdown clears this pointer before the view goes.
  CJlyView* view = m_pView.load();
  if (!view || !view->Plot()) return;
  AdvPlot* plot = view->Plot();
  const double newEnd = std::max(TrackEnd(m_waveMng, name1), second ? TrackEnd(m_waveMng, name2) : 0.0);
  {
    std::lock_guard<std::recursive_mutex> g(plot->Lock());
    double xmin = 0, xmax = 0;
    plot->GetXRange(&xmin, &xmax);
    // The window follows the newest data while its right edge lies in the
    // stretch just appended; a window on older data stays.
    if (oldEnd <= xmax && xmax <= newEnd && newEnd > xmax) plot->ScrollX(newEnd - xmax);
  }
  // Invalidated after the lock is released.
  plot->Invalidate();
}

bool JlyMngCenter::IsFormatSupported() {
  // Only the sound card's format is checked; a USB source always passes.
  if (m_source != RecorderSource::SoundCard) return true;
  if (m_waveIn.m_device.IsFormatSupported(m_waveIn.GetFormat(), AudioDirection::Capture)) return true;
  ShowMessageBox("格式不支持！");
  return false;
}

bool JlyMngCenter::StartRecord(RecordFlags flags) {
  // A running recording is fully finished first, with its status text, announcement and callback.
  if (m_sourceRunning || IsRecording()) StopRecord();
  if (m_import.IsBusy()) {
    ShowMessageBox("正在导入文件，导入结束后才能记录！");
    return false;
  }
  const bool ch1 = m_bCh1, ch2 = m_bCh2;
  const int channels = (ch1 ? 1 : 0) + (ch2 ? 1 : 0);
  // No channel selected: returns false with no message.
  if (channels == 0) return false;
  const RecorderSource source = m_source;
  int64_t blockLen = 0;
  double rate = 0;
  if (source == RecorderSource::SoundCard) {
    if (!IsFormatSupported()) return false;
    const CWaveFormat format = m_waveIn.GetFormat();
    m_recordMng.m_channels = channels;
    m_recordMng.m_sampleRate = static_cast<int>(m_waveIn.m_sampleRate);
    m_recordMng.m_bits = static_cast<int>(m_waveIn.m_bitsPerSample);
    // The block length in frames; for example, 192000 bytes / 4 bytes per frame = 48000.
    blockLen = format.blockAlign ? m_waveIn.m_bufferBytes / format.blockAlign : 0;
    rate = m_waveIn.m_sampleRate;
  } else {
    if (!m_pUsbWave) return false;
    // A new source already reports the rate its start will set (the
    // device's highest recorder rate), so the file carries the real rate.
    m_recordMng.m_channels = channels;
    m_recordMng.m_sampleRate = m_pUsbWave->GetSampleRate();
    m_recordMng.m_bits = 16;
    blockLen = m_pUsbWave->GetBlockLength();
    rate = m_pUsbWave->GetSampleRate();
  }
  // The negated test also rejects a NaN rate.
  if (blockLen < 1 || !(rate >= 1)) return false;
  m_recordMng.SetBlockFrames(blockLen);
  // The file is started before the tracks are replaced, so a failed start leaves the tracks that
  // were shown.
  if (!m_recordMng.StartFile(flags)) return false;

  m_waveMng.RemoveAllTracks();
  const std::string path = m_recordMng.GetPath();
  // For example, 48000 frames at 48000 Hz give 1e9 ns per block, so the view opens on 20 s.
  const double span = static_cast<double>(blockLen) / rate * 1e9;
  auto addTrack = [&](const char* name, int32_t colour, int8_t axis, ChannelCode code) {
    lineattribute a;
    a.label = name;
    a.colour = colour;
    a.axis = axis;
    a.penStyle = 0;
    a.width = 1;
    a.factor = 1.0f;
    a.visible = true;
    WaveTrackInfo info(FileKey(path), path, sampletype::Int32Live, code, static_cast<int32_t>(rate));
    m_waveMng.AddWaveTrack(name, -1, blockLen, &info, &a, 0.0, span);
  };
  if (ch1) addTrack("CH1", kCh1Colour, -1, channelcode::First);
  if (ch2) addTrack("CH2", kCh2Colour, 1, channelcode::Second);
  // Set before the source starts, because OnBlock reads them from the first block on.
  m_recCh1 = ch1;
  m_recCh2 = ch2;
  m_recSource = source;
  m_droppedBlocks = 0;
  m_overruns = 0;
  m_failureQueued = false;
  if (CJlyView* view = m_pView.load(); view && view->Plot()) view->Plot()->SetXRange(0, 20 * span, true, false);

  // Set before the start so that StopSource on the failure path really stops the source.
  m_sourceRunning = true;
  bool ok;
  if (source == RecorderSource::SoundCard) {
    ok = m_waveIn.StartChannels(ch1, ch2);
  } else {
    if (ch1) m_pUsbWave->StartCh1();
    if (ch2) m_pUsbWave->StartCh2();
    ok = m_pUsbWave->Start();
  }
  if (!ok) {
    StopSource();
    m_recordMng.StopFile();
    // Nothing reached the file: the empty file is not kept.
    for (const std::string& f : m_recordMng.GetFiles()) unlink(f.c_str());
    m_recCh1 = m_recCh2 = false;
    return false;
  }
  m_shownText.clear();
  RefreshRecordingText();
  m_textTimer->start();
  return true;
}

void JlyMngCenter::StopSource() {
  // The exchange lets only the first caller stop the source; later calls return at once.
  if (!m_sourceRunning.exchange(false)) return;
  if (m_recSource == RecorderSource::SoundCard) {
    // Both channels stop together, after the part-filled block reached the sink.
    m_waveIn.StopAll();
    // Saved after StopAll and before the channels stop, so that Overruns still reports it once the
    // source is no longer running.
    m_overruns = m_waveIn.GetOverrunCount();
    m_waveIn.StopCh1();
    m_waveIn.StopCh2();
  } else if (m_pUsbWave) {
    m_pUsbWave->Stop();  // hands on the part-filled block
    m_pUsbWave->StopCh1();
    m_pUsbWave->StopCh2();
  }
}

void JlyMngCenter::StopRecord() {
  // Nothing is running, so there is nothing to finish.
  if (!m_sourceRunning && !IsRecording()) return;
  StopSource();
  m_recordMng.StopFile();
  FinishRecording(true);
}

void JlyMngCenter::FinishAfterFailure() {
  // Cleared first so that a later failure can queue a new call.
  m_failureQueued = false;
  if (!m_sourceRunning && !IsRecording()) return;  // a stop came first and told it
  StopSource();
  m_recordMng.StopFile();
  FinishRecording(true);
}

void JlyMngCenter::FinishRecording(bool) {
  m_textTimer->stop();
  m_recCh1 = m_recCh2 = false;
  std::string text = m_recordMng.GetPath();
  // The final text is the path, plus the overrun count when there were any.
  if (m_overruns > 0) text += "  (溢出 " + std::to_string(m_overruns.load()) + " 次)";
  SetViewText(text);
  AnnounceFile();
  const std::string failure = m_recordMng.GetFailure();
  if (!failure.empty()) ShowMessageBox(failure);
  if (m_onRecordEnded) m_onRecordEnded();
}

// Ends a recording without any text, message or callback. m_pView is cleared after the source has
// stopped, so nothing here reaches the view from then on; CJlyView's destructor relies on this.
void JlyMngCenter::EndForShutdown() {
  StopSource();
  m_recordMng.StopFile();
  if (m_textTimer) m_textTimer->stop();
  m_pView = nullptr;
}

bool JlyMngCenter::IsActiveRecordFile(const std::string& path) {
  if (!IsRecording() || path.empty()) return false;
  const std::string active = m_recordMng.GetPath();
  if (active == path) return true;
  // The same file named another way (a link, "//", "/./").
  struct stat a {}, b {};
  // The paths name the same file when both stat calls succeed and the device and inode numbers
  // match.
  return ::stat(active.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

int64_t JlyMngCenter::Overruns() const {
  // Returns the sound card's live count while it runs; otherwise the saved count, which
  // StartRecord resets to 0.
  return m_sourceRunning && m_recSource == RecorderSource::SoundCard ? m_waveIn.GetOverrunCount() : m_overruns.load();
}

std::string JlyMngCenter::RecordingText() {
  std::string text = m_recordMng.GetPath() + kRecordingSuffix;
  const int64_t overruns = Overruns();
  if (overruns > 0) text += "  溢出 " + std::to_string(overruns) + " 次";
  return text;
}

void JlyMngCenter::RefreshRecordingText() {
  if (!IsRecording()) return;
  const std::string text = RecordingText();
  // The timer ticks every 500 ms, but the pane is rewritten only when the text changes.
  // StartRecord clears m_shownText to force the first write.
  if (text != m_shownText) SetViewText(text);
}

void JlyMngCenter::SetViewText(const std::string& text) {
  m_shownText = text;
  if (CJlyView* view = m_pView.load()) view->SetViewText(text);
}

QObject* JlyMngCenter::DataFilePane() const {
  // A pane that was set explicitly wins over the main frame's pane.
  if (m_dataFilePane) return m_dataFilePane.data();
  CVelmApp* app = VelmApp();
  return app && app->m_pMainFrame ? app->m_pMainFrame->m_wndJlyFile : nullptr;
}

void JlyMngCenter::AnnounceFile() {
  // The message's LPARAM carries this centre.
  SendWinMessage(DataFilePane(), WM_DATA_FILE_SAVED, 0, reinterpret_cast<LPARAM>(this));
}

bool JlyMngCenter::ImportFile(const std::string& path) {
  if (m_sourceRunning || IsRecording()) {
    ShowMessageBox("正在记录，记录结束后才能导入文件！");
    return false;
  }
  // Blocks while the modal progress dialog runs.
  const int8_t r = m_import.Start(path, &m_waveMng, m_pView.load());
  // A cancelled import (-1) still sets the text below but returns false.
  if (r == 0) return false;  // refused: the status text stays with what is shown
  char size[64];
  // For example, a file of 5242880 bytes shows as "   5.00 MB".
  std::snprintf(size, sizeof size, "   %0.2f MB", static_cast<double>(m_import.FileLength()) / 1024.0 / 1024.0);
  SetViewText(path + size);
  return r == 1;
}

void JlyMngCenter::SelectUsbDevice(const std::string& name) {
  if (name.empty()) {
    // An empty name clears the USB source.
    SelectUsbDevice(static_cast<UsbDev*>(nullptr));
    return;
  }
  CVelmApp* app = VelmApp();
  SelectUsbDevice(app ? app->m_usbDevMng.FindDevice(name) : nullptr);
}

void JlyMngCenter::SelectUsbDevice(UsbDev* device) {
  // Only a recording from USB is stopped; a sound-card recording goes on.
  if (IsRecordingFromUsb()) StopRecord();
  // The old source is destroyed before the new one is made.
  m_pUsbWave.reset();
  if (device) m_pUsbWave = std::make_unique<CJlyUsbWave>(device, this, &JlyMngCenter::OnWaveData);
}
