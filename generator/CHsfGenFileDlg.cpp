/*
 * Implements the generator's export dialogs and the helpers they share. Generate turns the listed
 * waves into samples, saturates them to the chosen width, and shows them in a preview dialog
 * placed to the left of this one. OnSave in each subclass then writes those same stored samples
 * through SaveThrough. SaveThrough writes to a temporary file and renames it (WriteFileWhole),
 * then tells the parent. The preview is created on the first Generate. It is deleted only by this
 * dialog: in ClosePreview, when its closing message arrives, in done, or in the destructor.
 */
#include "generator/CHsfGenFileDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "acquisition/ParseDecimal.h"
#include "framework/WinMessage.h"
#include "generator/CHsfFileSaveDlg.h"
#include "generator/CHsfGenFilePlotDlg.h"
#include "generator/HsfMngCenter.h"
#include "platform/MessageBox.h"
#include "generator/CHsfFileProperty.h"
#include "wavedata/CWaveFile.h"
#include "wavedata/WaveExportFiles.h"

// Bits are clamped to 1..32. For example, 8 bits gives 0..255 unsigned and -128..127 signed. For
// 32 bits unsigned, the high end 2^32-1 is capped to INT32_MAX, because samples are int32.
ExportRange ExportSampleRange(int bits, bool unsignedData) {
  bits = std::clamp(bits, 1, 32);
  if (unsignedData) return {0, std::min<int64_t>((int64_t{1} << bits) - 1, INT32_MAX)};
  return {-(int64_t{1} << (bits - 1)), (int64_t{1} << (bits - 1)) - 1};
}

bool SamplesAreUnsigned(const std::vector<int32_t>& samples) {
  return std::none_of(samples.begin(), samples.end(), [](int32_t s) { return s < 0; });
}

// Clamping is done in int64, so the range's int64 bounds compare exactly. For example, 200 in an
// 8-bit signed range becomes 127.
void SaturateSamples(std::vector<int32_t>& samples, ExportRange range) {
  for (int32_t& s : samples) s = static_cast<int32_t>(std::clamp<int64_t>(s, range.low, range.high));
}

namespace {
// Creates a new empty file beside `path` (permissions as for any new file)
// and returns its name; empty when the folder cannot take one.
std::string CreateTemporaryBeside(const std::string& path) {
  // O_EXCL never reuses an existing name. EEXIST moves on to the next number; any other error
  // gives up at once. At most 100 names are tried. The file is closed right away and `write`
  // reopens it by name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  return {};
}
}  // namespace

bool WriteFileWhole(const std::string& path, const std::function<bool(const std::string&)>& write) {
  const std::string temp = CreateTemporaryBeside(path);
  if (temp.empty()) return false;
  std::error_code ec;
  const bool written = write(temp);
  // The rename happens only after `write` reports success. A rename failure sets ec, so the
  // temporary file is removed below.
  if (written) std::filesystem::rename(temp, path, ec);
  if (written && !ec) return true;
  std::filesystem::remove(temp, ec);  // nothing stays behind
  return false;
}

namespace {
// The low byte of every sample: what an 8-bit file stores.
std::vector<uint8_t> LowBytes(const int32_t* samples, int64_t n) {
  // Only the low 8 bits are kept. For example, 300 (0x12C) becomes 44 and -1 becomes 255.
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(samples[i] & 0xFF);
  return bytes;
}
}  // namespace

bool CHsfSaveFile::SaveWav(uint32_t rate, int bits, int channels, const std::string& path, const int32_t* samples,
                           int64_t n) {
  // Only 8- or 16-bit, mono or stereo PCM is accepted. Anything else fails before a file is
  // opened.
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || samples == nullptr || n < 0) return false;
  CWaveFile file;
  file.format.SetPcm(channels, rate, bits);
  if (!file.OpenWrite(path)) return false;
  bool ok = true;
  if (bits == 8) {
    const std::vector<uint8_t> bytes = LowBytes(samples, n);
    // Samples are written in chunks. For example, 1,000,000 mono 8-bit samples go out as 512000
    // then 488000. Stereo writes the same chunk to channel 0 and channel 1.
    const int64_t chunk = channels == 1 ? 512000 : 256000;
    for (int64_t at = 0; ok && at < n; at += chunk) {
      const int64_t count = std::min(chunk, n - at);
      ok = file.WriteSamples8(0, bytes.data() + at, count) &&
           (channels == 1 || file.WriteSamples8(1, bytes.data() + at, count));
    }
  } else {
    const int64_t chunk = 128000;
    // The `ok` in the loop condition stops the writes at the first failed chunk.
    for (int64_t at = 0; ok && at < n; at += chunk) {
      const int64_t count = std::min(chunk, n - at);
      ok = file.WriteSamples16(0, samples + at, count) && (channels == 1 || file.WriteSamples16(1, samples + at, count));
    }
  }
  // CloseWrite runs even after a failed write, so the file is always closed. The result is false
  // if either the writes or the close failed.
  return file.CloseWrite() && ok;
}

bool CHsfSaveFile::SaveHex(const std::string& path, int width, const int32_t* samples, int64_t n) {
  if (samples == nullptr || n < 0) return false;
  // Widths other than 8 pass the int32 words through unchanged. Width 8 first reduces each sample
  // to its low byte.
  if (width != 8) return WriteHexFileWords(path, samples, n, width);
  const std::vector<uint8_t> bytes = LowBytes(samples, n);
  return WriteHexFileBytes(path, bytes.data(), n, 8);
}

// The synthesiser starts at 48000 Hz with no offset. SetUp in each subclass then replaces these
// values with the subclass defaults.
CHsfGenFileDlg::CHsfGenFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent)
    : CWaveListDlg([] {
        WaveListStyle s;
        s.firstRowMode = true;
        return s;
      }(), parent),
      m_folder(folder),
      m_tempFiles(tempFiles) {
  setWindowTitle(Utf8("波形数据生成"));
  setProperty("id", kDialogId);
  m_peak = 100;
  m_synth.SetSampleRate(48000);
  m_synth.SetDcOffset(0);

  m_rateEdit = new QLineEdit(this);
  Tag(m_rateEdit, IDC_RATE);
  m_offsetEdit = new QLineEdit(this);
  Tag(m_offsetEdit, IDC_OFFSET);
  m_bits = new QComboBox(this);
  Tag(m_bits, IDC_BITS);
  m_pointsEdit = new QLineEdit(this);
  Tag(m_pointsEdit, IDC_POINTS);
  m_generateButton = new QPushButton(Utf8("生成/预览"), this);
  Tag(m_generateButton, IDC_GENERATE);
  m_saveButton = new QPushButton(Utf8("保存"), this);
  Tag(m_saveButton, IDC_SAVE);
  // m_addButton and m_removeButton come from the base list dialog. All four buttons get the blue
  // text and lose auto-default.
  for (QPushButton* b : {m_addButton, m_removeButton, m_generateButton, m_saveButton}) {
    QPalette blue = b->palette();  // text colour 0xFF0000 (blue) while enabled
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) blue.setColor(g, QPalette::ButtonText, Qt::blue);
    b->setPalette(blue);
    b->setAutoDefault(false);  // Enter never closes the dialog or presses a button
  }

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Utf8("采样率"), this), 0, 0);
  grid->addWidget(m_rateEdit, 0, 1);
  grid->addWidget(new QLabel(Utf8("偏置"), this), 0, 2);
  grid->addWidget(m_offsetEdit, 0, 3);
  grid->addWidget(new QLabel(Utf8("位数"), this), 1, 0);
  grid->addWidget(m_bits, 1, 1);
  grid->addWidget(new QLabel(Utf8("生成点数"), this), 1, 2);
  grid->addWidget(m_pointsEdit, 1, 3);
  Body()->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_generateButton);
  buttons->addWidget(m_saveButton);
  Body()->addLayout(buttons);

  connect(m_generateButton, &QPushButton::clicked, this, [this] { Generate(); });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
  // textEdited fires only on user typing, not on setText. So the setText calls in SetUp and the
  // handlers do not re-enter these slots. editingFinished fires on Enter or when focus leaves the
  // edit.
  connect(m_rateEdit, &QLineEdit::textEdited, this, [this] { OnRateChange(); });
  connect(m_rateEdit, &QLineEdit::editingFinished, this, [this] { OnRateEditFinished(); });
  connect(m_pointsEdit, &QLineEdit::textEdited, this, [this] { SetGenerated(false); });
  connect(m_offsetEdit, &QLineEdit::textEdited, this, [this] { OnOffsetChange(); });
  connect(m_peakEdit, &QLineEdit::textEdited, this, [this] { OnPeakChange(); });
  connect(m_bits, &QComboBox::activated, this, [this] { OnBitsChange(); });
}

CHsfGenFileDlg::~CHsfGenFileDlg() { ClosePreview(); }

void CHsfGenFileDlg::SetUp(const Defaults& d) {
  m_rate = d.rate;
  // The kept rate starts equal to the default rate, so OnRateEditFinished always has a rate to
  // fall back to.
  m_keptRate = m_rate;
  m_points = d.points;
  m_offset = d.offset;
  m_peak = d.peak;
  m_frequency = d.frequency;
  m_synth.SetSampleRate(static_cast<int32_t>(m_rate));
  m_synth.SetDcOffset(m_offset);
  m_bits->clear();
  m_bits->addItems(d.widths);
  m_bitsIndex = d.defaultWidth;
  m_bits->setCurrentIndex(m_bitsIndex);
  m_rateEdit->setText(QString::number(m_rate));
  m_pointsEdit->setText(QString::number(m_points));
  m_offsetEdit->setText(QString::number(m_offset));
  ShowValues();
  UpdateEnabling();
}

void CHsfGenFileDlg::UpdateEnabling() {
  // The rate is editable only while no wave rows exist. Save needs a completed Generate, and
  // Generate needs at least one row.
  m_rateEdit->setEnabled(RowCount() == 0);
  m_saveButton->setEnabled(m_generated);
  m_generateButton->setEnabled(RowCount() > 0);
}

void CHsfGenFileDlg::SetGenerated(bool on) {
  m_generated = on;
  UpdateEnabling();
}

bool CHsfGenFileDlg::ReadAll() {
  WaveInputRanges ranges;
  ranges.peakMax = INT32_MAX;
  int64_t rate = 0, points = 0, offset = 0;
  // The checks short-circuit at the first failing control. The members below change only when
  // every field reads in range.
  if (!ReadControls(ranges) || !ReadInRange(m_rateEdit, 1, INT32_MAX, &rate) ||
      !ReadInRange(m_pointsEdit, 1, kMaxPoints, &points) || !ReadInRange(m_offsetEdit, INT32_MIN, INT32_MAX, &offset))
    return false;
  m_rate = static_cast<uint32_t>(rate);
  m_points = static_cast<uint32_t>(points);
  m_offset = static_cast<int32_t>(offset);
  // currentIndex is -1 on an empty combo; it is treated as index 0.
  m_bitsIndex = std::max(0, m_bits->currentIndex());
  return true;
}

bool CHsfGenFileDlg::CheckPeak() {
  const int w = Width();
  // The signed limit of the width is checked even for unsigned formats. For example, w = 8 gives
  // high = 127, so a peak of 128 is refused with the range -128~127.
  const int64_t high = (int64_t{1} << (w - 1)) - 1;
  if (m_peak <= high) return true;
  char message[256];
  std::snprintf(message, sizeof message,
                "峰值:%d大于%d位数据的范围(%lld~%lld)，\n如果你想生成无符号数据，请通过偏置来调整！", m_peak, w,
                static_cast<long long>(-high - 1), static_cast<long long>(high));
  ShowMessageBox(message, {}, mb::OK | mb::ICONWARNING, this);
  return false;
}

void CHsfGenFileDlg::OnAdd() {
  if (!ReadAll() || !CheckPeak()) return;
  if (!HsfMngCenter::IsBelowHalfRate(m_frequency, m_rate)) {
    RefuseFrequency();
    return;
  }
  // The row stores the kind and mode as 1-based indexes. Any change to the rows invalidates the
  // generated samples.
  AppendRow(m_kindIndex + 1, m_frequency, m_peak, m_phase, m_attenuation, m_modeIndex + 1);
  SetGenerated(false);
}

void CHsfGenFileDlg::OnRemove() {
  CWaveListDlg::OnRemove();
  SetGenerated(false);
}

void CHsfGenFileDlg::OnRateChange() {
  // With rows present, the text is reset to the rate in force. The rate, once rows exist, can only
  // change after all rows are removed.
  if (RowCount() > 0) {
    ShowMessageBox("已经设置了波形参数，不能再改变采样率！", {}, mb::OK | mb::ICONWARNING, this);
    m_rateEdit->setText(QString::number(m_rate));
    return;
  }
  const int64_t typed = ParseDecimal(m_rateEdit->text().toStdString());
  // Text that parses below 1 (for example, empty while typing) leaves m_rate unchanged.
  if (typed >= 1) {
    m_rate = static_cast<uint32_t>(typed);
    m_synth.SetSampleRate(static_cast<int32_t>(m_rate));
  }
  SetGenerated(false);
}

void CHsfGenFileDlg::OnRateEditFinished() {
  // When the frequency is accepted, the new rate becomes the fallback for the next refusal.
  if (HsfMngCenter::IsBelowHalfRate(m_frequency, m_rate)) {
    m_keptRate = m_rate;
    return;
  }
  m_rate = m_keptRate;  // first, so that the focus leaving for the message finds nothing to refuse
  m_synth.SetSampleRate(static_cast<int32_t>(m_rate));
  m_rateEdit->setText(QString::number(m_rate));
  ShowMessageBox("频率应小于采样率的1/2！", {}, mb::OK | mb::ICONWARNING, this);
}

void CHsfGenFileDlg::OnFrequencyChange() {
  const int64_t typed = std::max<int32_t>(0, ParseDecimal(m_frequencyEdit->text().toStdString()));
  // The typed frequency is refused when it exceeds half the rate. For example, 30000 at 48000 Hz
  // gives 60000 > 48000, so m_frequency keeps its previous value.
  if (int64_t{m_rate} < 2 * typed) {
    RefuseFrequency();
  } else {
    m_frequency = typed;
  }
  SetGenerated(false);
}

void CHsfGenFileDlg::OnOffsetChange() {
  m_offset = ParseDecimal(m_offsetEdit->text().toStdString());
  m_synth.SetDcOffset(m_offset);
  SetGenerated(false);
}

void CHsfGenFileDlg::OnPeakChange() {
  const int32_t previous = m_peak;
  m_peak = std::max<int32_t>(0, ParseDecimal(m_peakEdit->text().toStdString()));
  // A peak outside the width is undone. Both m_peak and the edit's text return to the previous
  // value.
  if (!CheckPeak()) {
    m_peak = previous;
    QSignalBlocker block(m_peakEdit);
    m_peakEdit->setText(QString::number(m_peak));
  }
}

void CHsfGenFileDlg::OnBitsChange() {
  const int previous = m_bitsIndex;
  m_bitsIndex = std::max(0, m_bits->currentIndex());
  // A width too narrow for the current peak is refused. The combo goes back to the previous index
  // with its signals blocked.
  if (!CheckPeak()) {
    m_bitsIndex = previous;
    QSignalBlocker block(m_bits);
    m_bits->setCurrentIndex(m_bitsIndex);
    return;
  }
  SetGenerated(false);  // the samples are saturated to the width
}

void CHsfGenFileDlg::Generate() {
  if (!ReadAll()) return;
  // The synthesiser is rebuilt from the current rows and settings on every Generate. So any edits
  // made since the last run are included.
  m_synth.Clear();
  m_synth.SetDcOffset(m_offset);
  m_synth.SetSampleRate(static_cast<int32_t>(m_rate));
  for (const WaveSpec& w : RowSpecs())
    m_synth.AddWave(w.kind, w.peak, w.frequency, w.phase, w.attenuation, w.mode, 0.5);
  std::vector<int32_t> samples;
  try {
    // Up to kMaxPoints int32 values are allocated. A failed allocation shows an error and leaves
    // the previous samples and state untouched.
    samples.assign(m_points, 0);
  } catch (const std::bad_alloc&) {
    ShowMessageBox("内存不足，无法生成数据！", {}, mb::OK | mb::ICONERROR, this);
    return;
  }
  m_synth.Generate(samples.data(), int64_t{m_points} * 4);
  // Signedness is decided before saturation, through the virtual UnsignedSamples. WAV decides it
  // from the width alone; the other kinds check whether any sample is negative.
  m_unsigned = UnsignedSamples(samples);
  SaturateSamples(samples, ExportSampleRange(Width(), m_unsigned));
  m_samples = std::move(samples);
  PlaceAndShowPreview();
  m_preview->ShowData(m_samples.data(), static_cast<int64_t>(m_samples.size()), m_rate);
  SetGenerated(true);
}

void CHsfGenFileDlg::PlaceAndShowPreview() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  const QRect f = frameGeometry();
  const int w = f.width(), h = f.height();
  // This simplifies to area.x + area.width/2 + w/4. For example, on a 1920-wide area with w = 400,
  // left is 1060. The preview is 600 wide at 460, so its right edge meets this dialog's left edge.
  const int left = area.x() + 5 * w / 4 + area.width() / 2 - w;
  const int top = area.y() + area.height() / 2 - h / 2;
  move(left, top);
  if (m_preview != nullptr) return;  // an open preview stays where it is
  m_preview = new CHsfGenFilePlotDlg(this, m_tempFiles);
  // Closing the preview does not delete it. This dialog deletes it in ClosePreview after the
  // closing message arrives.
  m_preview->setAttribute(Qt::WA_DeleteOnClose, false);
  // The frame decoration width is subtracted, so the preview's outer width comes to about 3w/2.
  const int frameExtra = f.width() - width();  // decorations, where there are any
  m_preview->resize(3 * w / 2 - frameExtra, height());
  m_preview->move(left - 3 * w / 2, top);
  AttachDialog(this, m_preview);
  m_preview->SetHost(this);
  m_preview->SetAllowedSides(magside::Left);
  SetLinkOffset(m_preview, 0);  // level with where this dialog goes
  m_preview->show();
}

void CHsfGenFileDlg::ClosePreview() {
  delete m_preview;
  m_preview = nullptr;
}

void CHsfGenFileDlg::OnPreviewClosed() {
  ClosePreview();
  activateWindow();
  setFocus();
}

bool CHsfGenFileDlg::event(QEvent* e) {
  // The preview posts this message from its done. The preview is deleted here, after its own done
  // has returned.
  if (WinMessage* m = AsWinMessage(e); m != nullptr && m->message() == WM_GEN_PREVIEW_CLOSED) {
    OnPreviewClosed();
    m->result = 0;
    return true;
  }
  return CWaveListDlg::event(e);
}

void CHsfGenFileDlg::done(int r) {
  // The synthesiser is cleared and the preview deleted before the base class closes the dialog.
  m_synth.Clear();
  ClosePreview();
  CWaveListDlg::done(r);
}

void CHsfGenFileDlg::SaveThrough(const QString& path, const std::function<bool(const std::string&)>& write) {
  // An empty path means the save dialog was cancelled, so nothing is written or reported.
  if (path.isEmpty()) return;
  if (!WriteFileWhole(path.toStdString(), write)) {
    ShowMessageBox(("保存文件失败：" + path.toStdString()).c_str(), {}, mb::OK | mb::ICONERROR, this);
    return;
  }
  // The parent is told only after a successful save, with this dialog passed as the LPARAM.
  SendWinMessage(parentWidget(), WM_DATA_FILE_SAVED, 0, reinterpret_cast<LPARAM>(this));
}

CHsfGenWavFileDlg::CHsfGenWavFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent)
    : CHsfGenFileDlg(folder, tempFiles, parent) {
  // Defaults, in order: rate 48000, 48000 points, offset 127, peak 100, frequency 1000, widths 8
  // and 16, with index 0 (8-bit) selected.
  SetUp({48000, 48000, 127, 100, 1000, {"8", "16"}, 0});
}

void CHsfGenWavFileDlg::OnSave() {
  if (!ReadAll()) return;
  CHsfWavFileSaveDlg dlg(this);
  const QString path = dlg.DoModal(m_folder);
  // Channel index 0 gives mono and index 1 gives stereo. The samples written are the stored
  // generated ones; they are not regenerated from the controls just read.
  const int bits = Width(), channels = dlg.ChannelIndex() + 1;
  // The lambda captures by reference. This is valid because SaveThrough calls it before returning.
  SaveThrough(path, [&](const std::string& p) {
    return CHsfSaveFile().SaveWav(m_rate, bits, channels, p, Samples().data(), static_cast<int64_t>(Samples().size()));
  });
}

CHsfGenHexFileDlg::CHsfGenHexFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent)
    : CHsfGenFileDlg(folder, tempFiles, parent) {
  SetUp({1024, 1024, 511, 511, 1, {"8", "16", "32"}, 1});
}

void CHsfGenHexFileDlg::OnSave() {
  if (!ReadAll()) return;
  const QString path = AskSavePath(this, m_folder, "hex Files (*.hex)|*.hex|", nullptr);
  const int width = Width();
  SaveThrough(path, [&](const std::string& p) {
    return CHsfSaveFile().SaveHex(p, width, Samples().data(), static_cast<int64_t>(Samples().size()));
  });
}

CHsfGenMifFileDlg::CHsfGenMifFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent)
    : CHsfGenFileDlg(folder, tempFiles, parent) {
  QStringList widths;
  for (int w = 8; w <= 32; ++w) widths << QString::number(w);
  // The widths are 8 through 32. Width() is index + 8, so the default index 2 selects 10 bits.
  SetUp({1024, 1024, 511, 511, 1, widths, 2});
}

void CHsfGenMifFileDlg::OnSave() {
  if (!ReadAll()) return;
  // The last Generate's signedness sets the dialog's initial address and data radixes.
  CHsfMifFileSaveDlg dlg(IsUnsigned(), this);
  const QString path = dlg.DoModal(m_folder);
  const int width = Width();
  SaveThrough(path, [&](const std::string& p) {
    return WriteMifFile(dlg.AddressRadix(), Samples().data(), p, static_cast<int64_t>(Samples().size()),
                        dlg.DataRadix(), width);
  });
}

CHsfGenTxtFileDlg::CHsfGenTxtFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent)
    : CHsfGenFileDlg(folder, tempFiles, parent) {
  SetUp({1024, 1024, 511, 511, 1, {"8", "16", "32"}, 1});
}

void CHsfGenTxtFileDlg::OnSave() {
  if (!ReadAll()) return;
  const QString path = AskSavePath(this, m_folder, "txt Files (*.txt)|*.txt|", nullptr);
  const int width = Width();
  SaveThrough(path, [&](const std::string& p) {
    return WriteCArrayFile(width, p, Samples().data(), static_cast<int64_t>(Samples().size()));
  });
}

// The caller owns the returned dialog. Any command other than the four generate commands gives
// null.
CHsfGenFileDlg* NewHsfExportDialog(int command, const QString& folder, TempFileMng* tempFiles, QWidget* parent) {
  switch (command) {
    case CHsfFileProperty::ID_GENERATE_WAV: return new CHsfGenWavFileDlg(folder, tempFiles, parent);
    case CHsfFileProperty::ID_GENERATE_HEX: return new CHsfGenHexFileDlg(folder, tempFiles, parent);
    case CHsfFileProperty::ID_GENERATE_MIF: return new CHsfGenMifFileDlg(folder, tempFiles, parent);
    case CHsfFileProperty::ID_GENERATE_TXT: return new CHsfGenTxtFileDlg(folder, tempFiles, parent);
    default: return nullptr;
  }
}
