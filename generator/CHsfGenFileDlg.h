#pragma once
// "波形数据生成": the generator's export dialogs. The user lists component
// waves, sets the sample rate, point count, DC offset and sample width,
// presses "生成/预览" to synthesise the samples (own synthesiser; the sound
// output is not touched) and see them in the preview beside the dialog, then
// "保存" to write exactly those samples to a file. One class per file kind:
// CHsfGenWavFileDlg (WAV), CHsfGenHexFileDlg (Intel HEX), CHsfGenMifFileDlg
// (MIF), CHsfGenTxtFileDlg (C array text).
//
// Samples that the chosen format cannot hold saturate at its limits when
// they are generated (ExportSampleRange), so the preview shows what is
// written. Whether the data are signed or unsigned follows the generated
// samples (and the format), never the peak typed in the edit. A file is written under a temporary name in the chosen folder and
// renamed when complete: a failed write leaves nothing under the chosen name.
// After a save the parent (the data-file pane) gets WM_DATA_FILE_SAVED.
// UI thread only.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CWaveListDlg.h"

class CHsfGenFilePlotDlg;
class QLineEdit;
class TempFileMng;

// The values a `bits`-wide export can hold: 0..2^bits-1 for unsigned data,
// -2^(bits-1)..2^(bits-1)-1 for signed data (within int32).
struct ExportRange {
  int64_t low, high;
};
ExportRange ExportSampleRange(int bits, bool unsignedData);
// Whether generated samples are unsigned data: none of them is negative.
bool SamplesAreUnsigned(const std::vector<int32_t>& samples);
// Saturates every sample into the range.
void SaturateSamples(std::vector<int32_t>& samples, ExportRange range);

// Writes a file through `write` (given a path) under a temporary name in the
// folder of `path`, then renames it to `path`. False, with no file left
// under `path` or the temporary name, when any step fails.
bool WriteFileWhole(const std::string& path, const std::function<bool(const std::string&)>& write);

// The two writers of the export dialogs that are not plain calls.
class CHsfSaveFile {
 public:
  // PCM WAV of `bits` (8: the low byte of each sample; 16: the low 16 bits)
  // with the same samples on each of `channels` (1 or 2).
  bool SaveWav(uint32_t rate, int bits, int channels, const std::string& path, const int32_t* samples, int64_t n);
  // width 8 (the low byte of each sample), 16 or 32.
  bool SaveHex(const std::string& path, int width, const int32_t* samples, int64_t n);
};

class CHsfGenFileDlg : public CWaveListDlg {
 public:
  enum ExportControlId {
    IDC_RATE = 1146,
    IDC_OFFSET = 1147,
    IDC_BITS = 1148,
    IDC_POINTS = 1031,
    IDC_GENERATE = 1143,
    IDC_SAVE = 1144,
  };
  static constexpr int kDialogId = 455;
  // The largest point count (64 MiB of samples).
  static constexpr int64_t kMaxPoints = int64_t{1} << 24;

  // folder: where the save dialogs open. tempFiles: for the preview's
  // tracks (may be null).
  CHsfGenFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent);
  ~CHsfGenFileDlg() override;

  void OnAdd() override;
  void OnRemove() override;
  void Generate();
  virtual void OnSave() = 0;
  void OnFrequencyChange() override;
  void OnRateChange();
  // The rate edit lost the focus or took Enter: a rate that the frequency
  // edit's frequency is not below half of is refused with
  // "频率应小于采样率的1/2！", and the rate before the edit comes back.
  void OnRateEditFinished();
  void OnOffsetChange();
  void OnPeakChange();
  void OnBitsChange();
  void OnPreviewClosed();

  CHsfGenFilePlotDlg* Preview() const { return m_preview; }
  bool IsGenerated() const { return m_generated; }
  const std::vector<int32_t>& Samples() const { return m_samples; }

 protected:
  struct Defaults {
    uint32_t rate;
    uint32_t points;
    int32_t offset;
    int32_t peak;
    uint32_t frequency;
    QStringList widths;
    int defaultWidth;
  };
  // Sets the class's defaults, fills the width combo and shows the values.
  void SetUp(const Defaults& d);
  // The sample width of the bits index.
  virtual int Width() const = 0;

  // Whether the generated samples are stored unsigned.
  virtual bool UnsignedSamples(const std::vector<int32_t>& generated) const { return SamplesAreUnsigned(generated); }
  // Whether the last generated samples were stored unsigned.
  bool IsUnsigned() const { return m_unsigned; }
  // False, with the range message, when the peak does not fit the width.
  virtual bool CheckPeak();
  // Every control read and checked; false (with the message) otherwise.
  bool ReadAll();
  // Writes through `write`; tells the user and the pane how it went.
  void SaveThrough(const QString& path, const std::function<bool(const std::string&)>& write);

  bool event(QEvent* e) override;
  void done(int r) override;

  QString m_folder;
  uint32_t m_rate = 48000;
  uint32_t m_keptRate = 48000;  // the rate in force before the rate edit was last changed
  int m_bitsIndex = 0;
  uint32_t m_points = 48000;
  int32_t m_offset = 0;

 private:
  void UpdateEnabling();
  void SetGenerated(bool on);
  void PlaceAndShowPreview();
  void ClosePreview();

  CBasicCreatWave m_synth;
  TempFileMng* m_tempFiles;
  QLineEdit* m_rateEdit = nullptr;
  QLineEdit* m_offsetEdit = nullptr;
  QLineEdit* m_pointsEdit = nullptr;
  QComboBox* m_bits = nullptr;
  QPushButton* m_generateButton = nullptr;
  QPushButton* m_saveButton = nullptr;
  CHsfGenFilePlotDlg* m_preview = nullptr;
  bool m_generated = false;
  bool m_unsigned = false;
  std::vector<int32_t> m_samples;
};

class CHsfGenWavFileDlg : public CHsfGenFileDlg {
 public:
  CHsfGenWavFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent = nullptr);
  void OnSave() override;

 protected:
  int Width() const override { return m_bitsIndex == 1 ? 16 : 8; }
  // 8-bit WAV samples are unsigned bytes, 16-bit ones signed.
  bool UnsignedSamples(const std::vector<int32_t>&) const override { return Width() == 8; }
};

class CHsfGenHexFileDlg : public CHsfGenFileDlg {
 public:
  CHsfGenHexFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent = nullptr);
  void OnSave() override;

 protected:
  int Width() const override { return 8 << std::clamp(m_bitsIndex, 0, 2); }
};

class CHsfGenMifFileDlg : public CHsfGenFileDlg {
 public:
  CHsfGenMifFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent = nullptr);
  void OnSave() override;

 protected:
  int Width() const override { return std::clamp(m_bitsIndex, 0, 24) + 8; }
};

class CHsfGenTxtFileDlg : public CHsfGenFileDlg {
 public:
  CHsfGenTxtFileDlg(const QString& folder, TempFileMng* tempFiles, QWidget* parent = nullptr);
  void OnSave() override;

 protected:
  int Width() const override { return 8 << std::clamp(m_bitsIndex, 0, 2); }
};

// The export dialog of a generate command (32924 WAV, 32925 HEX, 32926 MIF,
// 32927 TXT); null for another command.
CHsfGenFileDlg* NewHsfExportDialog(int command, const QString& folder, TempFileMng* tempFiles, QWidget* parent);
