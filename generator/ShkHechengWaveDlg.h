#pragma once
// "声卡合成波形设置": edits the component waves of one generator channel.
// The list shows the channel's waves (peaks in millivolts while calibration
// is on); "增加" appends a row with the controls' values, "移除" deletes the
// selected row (the row that becomes first is added, whatever mode it
// had), "确定" replaces the channel's waves by the rows in one step
// (the output never plays a part of the new list), "取消" changes nothing.

#include <cstdint>

#include "app/CWaveListDlg.h"

class ShKCreatWave;

class ShkHechengWaveDlg : public CWaveListDlg {
 public:
  static constexpr int kDialogId = 457;

  // output: not owned; channel 1 or 2.
  ShkHechengWaveDlg(ShKCreatWave* output, int channel, QWidget* parent = nullptr);

  void FillList();
  void OnAdd() override;
  void OnOK() override;
  void OnFrequencyChange() override;

 private:
  // Reads the controls; false (with a message, members unchanged) when a
  // value is outside its range.
  bool ReadChecked();
  int32_t MaxPeak() const;

  ShKCreatWave* m_output;
  int m_channel;
};
