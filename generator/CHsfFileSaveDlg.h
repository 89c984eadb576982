#pragma once
// The save dialogs of the WAV and MIF exports: the program's file dialog
// with the options of the kind under the file list (the WAV channel count,
// the MIF address and data radixes). The options are read when the user
// confirms a name. UI thread only.

#include <QString>

class QComboBox;
class QWidget;

class CHsfWavFileSaveDlg {
 public:
  static constexpr int IDC_CHANNELS = 1150;
  explicit CHsfWavFileSaveDlg(QWidget* owner);
  ~CHsfWavFileSaveDlg();
  // The chosen path, empty when cancelled.
  QString DoModal(const QString& folder);
  int ChannelIndex() const { return m_channelIndex; }  // 0 mono, 1 stereo

 private:
  QWidget* m_owner;
  QWidget* m_options;
  QComboBox* m_channels;
  int m_channelIndex = 0;
};

class CHsfMifFileSaveDlg {
 public:
  static constexpr int IDC_ADDRESS_RADIX = 1057;
  static constexpr int IDC_DATA_RADIX = 1058;
  // Both radixes start at "无符号十进制(UNS)" for unsigned data, else at
  // "十进制(DEC)".
  CHsfMifFileSaveDlg(bool unsignedData, QWidget* owner);
  ~CHsfMifFileSaveDlg();
  QString DoModal(const QString& folder);
  int AddressRadix() const { return m_addressRadix; }
  int DataRadix() const { return m_dataRadix; }

 private:
  QWidget* m_owner;
  QWidget* m_options;
  QComboBox* m_address;
  QComboBox* m_data;
  int m_addressRadix = 2;
  int m_dataRadix = 2;
};

// Runs the program's save dialog ("保存", in folder, with filter and the
// option widget); the path, empty when cancelled.
QString AskSavePath(QWidget* owner, const QString& folder, const char* filter, QWidget* extra);
