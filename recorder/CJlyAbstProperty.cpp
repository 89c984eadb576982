/*
 * Builds the recorder's two settings grids. The shared base adds a "通道选择" group whose check boxes,
 * ids 1 and 2, write straight into the centre's m_bCh1 and m_bCh2. The sound-card set offers the
 * kRates texts and a bounded buffer length, and stores accepted values in the centre's wave input
 * for the next capture. The USB set shows read-only facts about the centre's USB source. Both sets
 * refuse to close while either channel of their source is on.
 */
#include "recorder/CJlyAbstProperty.h"

#include "acquisition/UsbDevDescriptor.h"
#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CSimBoundedNumberSubProp.h"
#include "framework/WinApp.h"
#include "recorder/JlyMngCenter.h"

namespace {

struct RateText {
  const char* text;
  uint32_t rate;
};
// The same table fills the rate list and parses a choice back, so a text added here is both
// offered and accepted.
constexpr RateText kRates[] = {
    {"2K", 2000},     {"4K", 4000},   {"8K", 8000},   {"11.025K", 11025}, {"16K", 16000},
    {"22.05K", 22050}, {"32K", 32000}, {"44.1K", 44100}, {"48K", 48000},   {"64K", 64000},
    {"88.2K", 88200}, {"96K", 96000}, {"176.4K", 176400}, {"192K", 192000}, {"200K", 200000},
};

// A read-only row with data id 0, so OnPropertyChanged never matches it.
PropertyGridProperty* TextRow(const char* name, const QString& value, const char* description) {
  auto* row = new PropertyGridProperty(QString::fromUtf8(name), QVariant(value), QString::fromUtf8(description), 0);
  row->AllowEdit(false);
  return row;
}

}  // namespace

bool CJlyAbstProperty::CreateChannelRows(CAbsPropertyCtrl* pane) {
  m_grid = CreateGrid(pane, 2);
  if (!m_grid) return false;
  m_channels = new PropertyGridProperty(QStringLiteral("通道选择"));
  // With no centre, both boxes start unchecked.
  const bool ch1 = m_centre && m_centre->m_bCh1, ch2 = m_centre && m_centre->m_bCh2;
  m_channels->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("左通道"), ch1, QStringLiteral("选择左通道"), 1));
  m_channels->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("右通道"), ch2, QStringLiteral("选择右通道"), 2));
  m_grid->AddProperty(m_channels);
  return true;
}

LRESULT CJlyAbstProperty::OnCheckBoxChanged(WPARAM id, LPARAM row) {
  auto* box = reinterpret_cast<CCheckBoxProp*>(row);
  // The LPARAM is the check-box row itself; ids other than 1 and 2 change nothing.
  if (!m_centre || !box) return 0;
  if (id == 1) m_centre->m_bCh1 = box->IsChecked();
  if (id == 2) m_centre->m_bCh2 = box->IsChecked();
  return 0;
}

// ---- sound card

uint32_t CJlyShKProperty::RateOfText(const QString& text) {
  // Exact text match only: "44.1K" gives 44100, while "44.1k" or "44100" gives 0.
  for (const RateText& r : kRates)
    if (text == QString::fromUtf8(r.text)) return r.rate;
  return 0;
}

int CJlyShKProperty::Create(CAbsPropertyCtrl* pane) {
  if (!CreateChannelRows(pane)) return -1;
  // Without a centre, the grid shows the defaults 48000 and 192000, and edits are dropped because
  // m_waveIn stays null.
  m_waveIn = m_centre ? &m_centre->m_waveIn : nullptr;
  const uint32_t rate = m_waveIn ? m_waveIn->m_sampleRate : 48000;
  const uint32_t buffer = m_waveIn ? m_waveIn->m_bufferBytes : 192000;
  auto* card = new PropertyGridProperty(QStringLiteral("声卡属性"));
  // The current value is shown as a plain number such as "48000", not as the option text "48K".
  m_rate = new PropertyGridProperty(QStringLiteral("采样率"), QVariant(QString::number(rate)),
                                    QStringLiteral("设置声卡的采样率"), kRate);
  for (const RateText& r : kRates) m_rate->AddOption(QString::fromUtf8(r.text));
  m_rate->AllowEdit(false);
  card->AddSubItem(m_rate);
  card->AddSubItem(TextRow("位数", QStringLiteral("16"), "设置声卡的位数"));
  auto* buffers = new PropertyGridProperty(QStringLiteral("缓冲区"));
  // The spin control's bounds match the row's own bounds of 48000 to 9999999.
  m_buffer = new CSimBoundedNumberSubProp(QStringLiteral("缓冲区长度"), static_cast<int>(buffer),
                                          QStringLiteral("设置绘图缓冲区的长度"), kBuffer, 48000, 9999999);
  m_buffer->EnableSpinControl(true, 48000, 9999999);
  buffers->AddSubItem(m_buffer);
  m_grid->AddProperty(card);
  m_grid->AddProperty(buffers);
  return 0;
}

LRESULT CJlyShKProperty::OnPropertyChanged(WPARAM, LPARAM l) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(l);
  if (!row || !m_waveIn) return 0;
  // Taken at the next start of capture.
  if (row->GetData() == kRate) {
    // An unknown text yields 0, which leaves the stored rate unchanged.
    if (const uint32_t rate = RateOfText(row->GetValue().toString())) m_waveIn->m_sampleRate = rate;
  } else if (row->GetData() == kBuffer) {
    bool ok = false;
    const int bytes = row->GetValue().toInt(&ok);
    // A non-number or a value below 48000 (for example 30000) keeps the old buffer length.
    if (ok && bytes >= 48000) m_waveIn->m_bufferBytes = static_cast<uint32_t>(bytes);
  }
  return 0;
}

bool CJlyShKProperty::CanClose() {
  if (m_waveIn && (m_waveIn->IsCh1On() || m_waveIn->IsCh2On())) {
    AfxMessageBox("请先关闭声卡记录仪！");
    return false;
  }
  return true;
}

// ---- USB

int CJlyUsbProperty::Create(CAbsPropertyCtrl* pane) {
  if (!CreateChannelRows(pane)) return -1;
  // The source is captured when the grid is built; without a USB source every row shows an empty
  // text or 0.
  m_source = m_centre ? m_centre->m_pUsbWave.get() : nullptr;
  auto* device = new PropertyGridProperty(QStringLiteral("设备属性"));
  auto number = [](int32_t v) { return QString::number(v); };
  CJlyUsbWave* s = m_source;
  device->AddSubItem(
      TextRow("厂商", s ? QString::fromStdString(UsbVendorDisplayName(s->GetVendorName())) : QString(), "厂商"));
  device->AddSubItem(TextRow("型号", s ? QString::fromStdString(s->GetModelName()) : QString(), "型号"));
  device->AddSubItem(TextRow("通道数", number(s ? s->GetChannelCount() : 0), "通道数"));
  device->AddSubItem(TextRow("最大采样率", number(s ? s->GetMaxSampleRate() : 0), "采样率"));
  device->AddSubItem(TextRow("位数", number(s ? s->GetSampleBits() : 0), "采样位数"));
  device->AddSubItem(TextRow("最小输入(mV)", number(s ? s->GetMinInputMv() : 0), "最小输入"));
  device->AddSubItem(TextRow("最大输入(mV)", number(s ? s->GetMaxInputMv() : 0), "最大输入"));
  m_grid->AddProperty(device);
  return 0;
}

bool CJlyUsbProperty::CanClose() {
  // The centre's source, not the one the grid was built from: a removed
  // device's source is gone.
  CJlyUsbWave* s = m_centre ? m_centre->m_pUsbWave.get() : nullptr;
  if (s && (s->IsCh1On() || s->IsCh2On())) {
    AfxMessageBox("请先关闭USB记录仪！");
    return false;
  }
  return true;
}

// Only the channel rows change state, because the device rows are read-only anyway.
void CJlyUsbProperty::EnableProperties(bool enable) {
  if (!m_channels) return;
  for (int i = 0; i < m_channels->GetSubItemsCount(); ++i) m_channels->GetSubItem(i)->Enable(enable);
}
