#pragma once
// "演示模式波形设置": edits the list of component waves of one channel of the
// demo source. The list shows the channel's synthesiser's waves; "增加"
// appends a row with the input controls' values, "移除" deletes the selected
// row, "确定" replaces the synthesiser's waves by the rows, "取消" changes
// nothing. The first row is the fundamental ("基调" in its phase cell).

#include "app/CWaveListDlg.h"

class CYanshiWave;

class CYsWaveDialog : public CWaveListDlg {
 public:
  static constexpr int kDialogId = 438;

  // channel: 1 "CH1" or 2 "CH2".
  CYsWaveDialog(CYanshiWave* demo, int channel, QWidget* parent = nullptr);

  void OnInitDialog();
  void FillList();
  void OnOK() override;
  void OnFrequencyChange() override;

 private:
  CYanshiWave* m_demo;
  int m_channel;
};
