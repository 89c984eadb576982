/*
 * Builds and serves the property grid of a USB oscilloscope source. SbqUsbSet holds what both sets
 * share; CSbqUsbProperty adds the hardware/software trigger choice and the setting rows;
 * CSbqUsbOviProperty keeps to the pipeline's software trigger. Create binds to the pane's host and
 * then builds the groups. After that, the change handlers route each edit by the row's data id,
 * either to the device or to the pipeline's trigger. The set's trigger fields mirror the rows and
 * are handed to the run steps when a channel starts. The source is fetched from the host again at
 * every use, so every path allows for it to be absent.
 */
#include "scope/CSbqUsbProperty.h"

#include <QWidget>

#include "acquisition/BasicUsbWave.h"
#include "acquisition/UsbDevDescriptor.h"
#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CStringToInt.h"
#include "dsp/SbqChufaCalCenter.h"
#include "dsp/SbqNeichaCalCenter.h"
#include "platform/MessageBox.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqShKProperty.h"
#include "scope/SbqAcquisitionHost.h"

namespace {

// Shown when a channel start is refused; the box is then unticked again.
const char* const kOpenFailed = "打开失败，请确定该设备是否连接！";
// Shown by CanClose while either channel is on.
const char* const kCloseRefused = "请先USB模块！";
// Shown when a channel trigger source is picked while fewer than two channels are on.
const char* const kSourceNeedsBoth = "只有两个通道都开启才能设置“左通道”和“右通道”为触发源";
// kHardware and kSoftware serve both as option texts and as the strings OnPropertyChanged compares
// the mode row's text against, so editing one changes what is matched.
const char* const kHardware = "硬件触发";
const char* const kSoftware = "软件触发";
// The source that needs no channel: it is always offered, and it is the fallback whenever a chosen
// source no longer stands.
const char* const kEach = "各自";

// The six conditions in the order the lists show them.
constexpr int32_t kConditionOrder[] = {TriggerRising,  TriggerFalling,     TriggerEitherEdge,
                                       TriggerSlope, TriggerEitherSlope, TriggerNone};

// Isolates the lowest set bit by two's complement: 0b0110 gives 0b0010, and 0 gives 0.
int32_t LowestBit(int32_t bits) { return bits & -bits; }

QString Number(int64_t v) { return QString::number(v); }

}  // namespace

// ---- what both sets share

int32_t SbqUsbSet::ProbeFactorOfText(const QString& text) { return text == QStringLiteral("×10") ? 10 : 1; }

// Passes the vendor field through the acquisition layer's display-name lookup and converts the
// result from std::string.
QString SbqUsbSet::VendorText(const std::string& vendorField) {
  return QString::fromStdString(UsbVendorDisplayName(vendorField));
}

// Must run before anything that uses m_host or m_trigger; both Create methods return -1 when it
// fails.
bool SbqUsbSet::Bind(CAbsPropertyCtrl* pane) {
  m_pane = pane;
  m_host = HostOf(pane);
  // A host without a trigger also fails the bind, so m_trigger is non-null in every set whose
  // Create goes on.
  if (!m_host || !m_host->Trigger()) return false;
  m_trigger = m_host->Trigger();
  // Every bind resets the pipeline's trigger to software mode, each source, rising condition,
  // level 0 and delay 0.
  m_trigger->Set(TriggerSoftware, TriggerEach, TriggerRising, 0, 0);
  return true;
}

// Null when there is no host; each caller checks the result.
BasicUsbWave* SbqUsbSet::Source() const { return m_host ? m_host->UsbSource() : nullptr; }

bool SbqUsbSet::CreateGridWithChannels(CAbsPropertyCtrl* pane) {
  // Returns false, with nothing added, when the grid cannot be made.
  m_grid = CreateGrid(pane, 2);
  if (!m_grid) return false;
  auto* channels = new PropertyGridProperty(QStringLiteral("通道控制"));
  // Both boxes start unticked whatever the source is doing; their ids kCh1 and kCh2 are what
  // OnChannelBox dispatches on.
  channels->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("左通道"), false, QStringLiteral("控制左通道"), kCh1));
  channels->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("右通道"), false, QStringLiteral("控制右通道"), kCh2));
  m_grid->AddProperty(channels);
  return true;
}

void SbqUsbSet::AddAllConditions(PropertyGridProperty* row) {
  // Options follow kConditionOrder; the change handlers read a chosen text back through
  // TriggerTypeOfText, and a text it cannot read leaves m_triggerType unchanged.
  for (int32_t c : kConditionOrder) row->AddOption(QString::fromUtf8(TriggerTypeText(c)));
}

// The rows show the set's trigger choices; the full set refills them for
// the mode in force.
void SbqUsbSet::AddTriggerGroup(bool hardwareOffered, const char* sourceDescription) {
  auto* trigger = new PropertyGridProperty(QStringLiteral("触发条件"));
  PropertyGridProperty* mode =
      ListRow("触发", QString::fromUtf8(m_triggerMode == TriggerHardware ? kHardware : kSoftware), "设置软件/硬件触发",
              kTriggerMode);
  // The hardware option is added only when offered, so a set without it lists software alone.
  if (hardwareOffered) mode->AddOption(QString::fromUtf8(kHardware));
  mode->AddOption(QString::fromUtf8(kSoftware));
  trigger->AddSubItem(mode);
  PropertyGridProperty* source =
      ListRow("触发源", QString::fromUtf8(TriggerSourceText(m_triggerSource)), sourceDescription, kTriggerSource);
  // Only the "each" option at first; UpdateTriggerSources adds the channel sources once both
  // channels are on.
  source->AddOption(QString::fromUtf8(kEach));
  trigger->AddSubItem(source);
  PropertyGridProperty* type =
      ListRow("触发条件", QString::fromUtf8(TriggerTypeText(m_triggerType)), "设置触发条件", kTriggerType);
  AddAllConditions(type);
  trigger->AddSubItem(type);
  // Level range of a signed 16-bit value, -32768 to 32767.
  trigger->AddSubItem(NumberRow("触发电平", m_triggerLevel, "设置触发电平", kTriggerLevel, -32768, 32767));
  // Delay as a percentage of the buffer, 0 to 100.
  trigger->AddSubItem(NumberRow("触发延迟(%)", m_triggerDelay,
                                "设置触发延迟\n以百分比的形式设置，\t\t其中缓冲区长度/存储深度就是100%", kTriggerDelay,
                                0, 100));
  m_grid->AddProperty(trigger);
}

void SbqUsbSet::AddDeviceRows(bool full) {
  // With no source every row still appears, showing empty texts, 0, or the unsigned text.
  BasicUsbWave* s = Source();
  auto n = [](int64_t v) { return Number(v); };
  auto* device = new PropertyGridProperty(QStringLiteral("设备属性"));
  device->AddSubItem(ListRow("厂商", s ? VendorText(s->GetVendorName()) : QString(), "厂商", kVendor));
  device->AddSubItem(ListRow("型号", s ? QString::fromStdString(s->GetModelName()) : QString(), "型号", kModel));
  device->AddSubItem(ListRow("通道数", n(s ? s->GetChannelCount() : 0), "通道数", kChannelCount));
  if (full) {
    device->AddSubItem(ListRow("最大采样率", n(s ? s->GetMaxSampleRate() : 0), "采样率", kMaxRate));
    device->AddSubItem(ListRow("最小采样率", n(s ? s->GetMinSampleRate() : 0), "采样率", kMinRate));
  } else {
    device->AddSubItem(ListRow("采样率", n(s ? s->GetSampleRate() : 0), "采样率", kDeviceRate));
  }
  device->AddSubItem(ListRow("位数", n(s ? s->GetSampleBits() : 0), "采样位数", kBits));
  device->AddSubItem(ListRow("符号", s && s->IsSigned() ? QStringLiteral("有符号") : QStringLiteral("无符号"),
                             "采样数据符号", kSign));
  const QString depth = n(s ? s->GetMemoryDepth() : 0);
  // Full devices show depth times channel count; for example, depth 4096 with 2 channels reads
  // "4096×2". Small devices show the depth alone.
  device->AddSubItem(ListRow("存储深度", full ? QStringLiteral("%1×%2").arg(depth, n(s ? s->GetChannelCount() : 0)) : depth,
                             "存储深度", kDepth));
  if (full) {
    device->AddSubItem(ListRow("最小输入(mV)", n(s ? s->GetMinInputMv() : 0), "最小输入", kMinInput));
    device->AddSubItem(ListRow("最大输入(mV)", n(s ? s->GetMaxInputMv() : 0), "最大输入", kMaxInput));
  }
  m_grid->AddProperty(device);
}

bool SbqUsbSet::CanClose() {
  // Closing is allowed only with both channels off; with no source, both read as off.
  if (!IsCh1On() && !IsCh2On()) return true;
  ShowMessageBox(kCloseRefused);
  return false;
}

bool SbqUsbSet::IsCh1On() {
  BasicUsbWave* s = Source();
  return s && s->IsCh1On();
}
bool SbqUsbSet::IsCh2On() {
  BasicUsbWave* s = Source();
  return s && s->IsCh2On();
}
bool SbqUsbSet::IsPaused() {
  BasicUsbWave* s = Source();
  return s && s->IsPaused();
}
int32_t SbqUsbSet::GetSampleRate() {
  BasicUsbWave* s = Source();
  return s ? s->GetSampleRate() : 0;
}
void SbqUsbSet::AutoDetect() {
  if (BasicUsbWave* s = Source()) s->AutoDetect();
}
bool SbqUsbSet::CanAutoDetect() {
  BasicUsbWave* s = Source();
  return s && s->CanAutoDetect();
}

// Nothing to pause while no channel acquires (the button would stay pressed
// over a source that does not run).
bool SbqUsbSet::TogglePause() {
  BasicUsbWave* s = Source();
  if (!s) return false;
  // Resumes whenever paused, but pauses only while some channel is on. The return value is the
  // state after the toggle, and false with no source.
  if (s->IsPaused())
    s->Resume();
  else if (IsCh1On() || IsCh2On())
    s->Pause();
  return s->IsPaused();
}

bool SbqUsbSet::OnChannelBox(int id, CCheckBoxProp* row) {
  // Ids other than the two channel boxes return false so the caller handles them itself.
  if (id != kCh1 && id != kCh2) return false;
  // A null row still counts as handled, with nothing started or stopped.
  if (!row) return true;
  const int channel = id == kCh1 ? 1 : 2;
  if (!row->IsChecked()) {
    StopChannel(channel);
  } else if (!StartChannel(channel)) {
    ShowMessageBox(kOpenFailed, CSbqMainFrm::kCaption, mb::OK, m_pane ? m_pane->window() : nullptr);
    row->SetChecked(false);
  }
  return true;
}

bool SbqUsbSet::StartChannel(int channel) {
  BasicUsbWave* s = Source();
  // Without a source or host the start fails, which OnChannelBox reports as a refusal.
  if (!s || !m_host) return false;
  // Hands m_run the current trigger fields as one value; what a run's first start does with them
  // is up to m_run.
  return m_run.StartChannel(channel, *s, m_trigger,
                            {m_triggerMode, m_triggerSource, m_triggerType, m_triggerLevel, m_triggerDelay}, *m_host);
}

void SbqUsbSet::StopChannel(int channel) {
  BasicUsbWave* s = Source();
  if (s && m_host) m_run.StopChannel(channel, *s, *m_host);
}

int32_t SbqUsbSet::ChooseTriggerSource(PropertyGridProperty* row) {
  // Text that names no known source counts as each.
  int32_t code = CSbqShKProperty::TriggerSourceOfText(row->GetValue().toString()).value_or(TriggerEach);
  // For example, left chosen with only channel 1 on gives the message, resets the row to each, and
  // stores each.
  if (code != TriggerEach && !(IsCh1On() && IsCh2On())) {
    ShowMessageBox(kSourceNeedsBoth);
    code = TriggerEach;
    row->SetValue(QString::fromUtf8(kEach));
  }
  // Only stores the code; the callers pass it on to the device or to the pipeline's trigger.
  m_triggerSource = code;
  return code;
}

void SbqUsbSet::UpdateTriggerSources() {
  PropertyGridProperty* row = Row(kTriggerSource);
  if (!row) return;
  // With fewer than two channels on, no channel source is usable, whatever the trigger itself
  // could do.
  const int32_t usable = IsCh1On() && IsCh2On() ? ChannelTriggerSources() : 0;
  // The list is rebuilt from scratch on each call, so it can be called after every change.
  row->RemoveAllOptions();
  row->AddOption(QString::fromUtf8(kEach));
  for (int32_t source : {TriggerLeft, TriggerRight})
    if (usable & source) row->AddOption(QString::fromUtf8(TriggerSourceText(source)));
  // The current source stands if it is each, or a channel source still in the usable mask; any
  // other code also resets. For example, with left chosen and channel 2 switched off, usable
  // becomes 0, so the source goes back to each.
  const bool stands = m_triggerSource == TriggerEach ||
                      ((m_triggerSource == TriggerLeft || m_triggerSource == TriggerRight) && (usable & m_triggerSource));
  // Virtual, so the full set also tells the device when in hardware mode.
  if (!stands) ResetTriggerSource();
}

void SbqUsbSet::ResetTriggerSource() {
  m_triggerSource = TriggerEach;
  // The field and the pipeline's trigger are reset even when the row lookup finds nothing.
  if (PropertyGridProperty* row = Row(kTriggerSource)) row->SetValue(QString::fromUtf8(kEach));
  if (m_trigger) m_trigger->SetSource(TriggerEach);
}

// ---- the full devices

int CSbqUsbProperty::Create(CAbsPropertyCtrl* pane) {
  // Bind must come first: m_host and m_trigger are used by every step after it.
  if (!Bind(pane)) return -1;
  m_interpolation = m_host->Interpolation();
  if (!CreateGridWithChannels(pane)) return -1;
  AddTriggerRows();
  // Needs the rows AddTriggerRows just made; it replaces their initial values with the device's or
  // the pipeline's.
  RefreshTriggerRows();
  AddSettingRows(pane);
  AddDeviceRows(true);
  return 0;
}

void CSbqUsbProperty::AddTriggerRows() {
  BasicUsbWave* s = Source();
  // Must be known before SetTriggerMode, which refuses hardware mode unless this is true; any
  // reported hardware source counts.
  m_hardwareTrigger = s && s->GetHardwareTriggerSources() != 0;
  // Hardware mode is the default wherever the device offers it.
  SetTriggerMode(m_hardwareTrigger ? TriggerHardware : TriggerSoftware);
  AddTriggerGroup(m_hardwareTrigger, "设置触发源\n说明开启单通道时,将使用开启通道的触发，该设置无效");
}

// The set, the pipeline's trigger and the device all follow the mode: the
// device is told to use its own trigger or none.
void CSbqUsbProperty::SetTriggerMode(int32_t mode) {
  // A hardware request on a device without a hardware trigger falls back to software.
  m_triggerMode = mode == TriggerHardware && m_hardwareTrigger ? TriggerHardware : TriggerSoftware;
  if (m_trigger) m_trigger->SetMode(m_triggerMode);
  if (BasicUsbWave* s = Source()) s->SetTriggerMode(m_triggerMode);
}

void CSbqUsbProperty::RefreshTriggerRows() {
  PropertyGridProperty* source = Row(kTriggerSource);
  PropertyGridProperty* type = Row(kTriggerType);
  PropertyGridProperty* level = Row(kTriggerLevel);
  PropertyGridProperty* delay = Row(kTriggerDelay);
  // Nothing is refreshed unless all four rows and the trigger exist.
  if (!source || !type || !level || !delay || !m_trigger) return;
  BasicUsbWave* s = Source();
  if (m_triggerMode == TriggerHardware && s) {
    // In hardware mode every value is read from the device, so the rows show what it will use.
    m_triggerSource = s->GetTriggerSource();
    RefreshHardwareConditions(type);
    m_triggerLevel = s->GetTriggerLevel();
    m_triggerDelay = s->GetTriggerDelay();
    // The level and delay rows are hidden when the device cannot set them.
    level->Show(s->CanSetTriggerLevel());
    delay->Show(s->CanSetTriggerDelay());
  } else {
    m_triggerSource = m_trigger->GetSource();
    m_triggerType = m_trigger->GetType();
    // Software mode restores the full six-condition list that a hardware refresh may have
    // narrowed.
    type->RemoveAllOptions();
    AddAllConditions(type);
    type->SetValue(QString::fromUtf8(TriggerTypeText(m_triggerType)));
    m_triggerLevel = m_trigger->GetLevel();
    m_triggerDelay = m_trigger->GetDelay();
    level->Show(true);
    delay->Show(true);
  }
  source->SetValue(QString::fromUtf8(TriggerSourceText(m_triggerSource)));
  level->SetValue(QVariant(static_cast<int>(m_triggerLevel)));
  delay->SetValue(QVariant(static_cast<int>(m_triggerDelay)));
  // Runs last, so the source list and any reset see the values just read.
  UpdateTriggerSources();
}

void CSbqUsbProperty::RefreshHardwareConditions(PropertyGridProperty* row) {
  BasicUsbWave* s = Source();
  // Precondition: a non-null source, which holds because the only caller is the hardware branch
  // after its check.
  const int32_t offered = s->GetSupportedTriggerConditions();
  row->RemoveAllOptions();
  // Walks single-bit masks upward by doubling and adds each one the device reports.
  for (int32_t c = TriggerNone; c <= TriggerEitherSlope; c <<= 1)
    if (offered & c) row->AddOption(QString::fromUtf8(TriggerTypeText(c)));
  // The device's condition may have several bits set; only the lowest is kept, so 0b0110 becomes
  // 0b0010.
  int32_t condition = LowestBit(s->GetTriggerCondition());
  // If that bit is not offered, the lowest offered bit replaces it and is sent to the device:
  // offered 0b1100 with condition 0b0010 gives 0b0100. With nothing offered, the device's bit is
  // kept although the list is empty.
  if (offered != 0 && !(offered & condition)) {
    condition = LowestBit(offered);  // the row shows one of its options
    s->SetTriggerCondition(condition);
  }
  m_triggerType = condition;
  row->SetValue(QString::fromUtf8(TriggerTypeText(condition)));
}

int32_t CSbqUsbProperty::ChannelTriggerSources() {
  // The software trigger can use both channel sources.
  if (m_triggerMode != TriggerHardware) return TriggerLeft | TriggerRight;
  BasicUsbWave* s = Source();
  // In hardware mode, only the channel sources the device reports; 0 with no source.
  return s ? s->GetHardwareTriggerSources() & (TriggerLeft | TriggerRight) : 0;
}

void CSbqUsbProperty::ResetTriggerSource() {
  SbqUsbSet::ResetTriggerSource();
  // In hardware mode the device is told each as well, so device, pipeline and set agree.
  if (BasicUsbWave* s = Source(); s && m_triggerMode == TriggerHardware) s->SetTriggerSource(TriggerEach);
}

void CSbqUsbProperty::AddSettingRows(CAbsPropertyCtrl* pane) {
  BasicUsbWave* s = Source();
  // Without an interpolation stage the automatic box starts unticked.
  const bool automatic = m_interpolation && m_interpolation->flag1;
  auto* interpolation = new PropertyGridProperty(QStringLiteral("内插"));
  interpolation->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("自动内插"), automatic,
                                              QStringLiteral("启动/关闭自动内插\n当采集的波形>=20M时，自动启动正弦内插"),
                                              kAutoInterpolation));
  auto* manualGroup = new PropertyGridProperty(QStringLiteral("手动内插"));
  // The manual row starts from the automatic flag: ticked (and greyed) while
  // the automatic interpolation is on.
  auto* manualRow =
      new CCheckBoxProp(pane, QStringLiteral("内插"), automatic, QStringLiteral("手动内插"), kInterpolation);
  manualRow->Enable(!automatic);
  manualGroup->AddSubItem(manualRow);
  interpolation->AddSubItem(manualGroup);
  m_grid->AddProperty(interpolation);

  auto* calibration = new PropertyGridProperty(QStringLiteral("校准"));
  calibration->AddSubItem(
      new CCheckBoxProp(pane, QStringLiteral("校准"), false, QStringLiteral("启动/关闭校准"), kCalibration));
  m_grid->AddProperty(calibration);

  auto* fixed = new PropertyGridProperty(QStringLiteral("固定采样率"));
  fixed->AddSubItem(
      new CCheckBoxProp(pane, QStringLiteral("固定采样率"), false, QStringLiteral("启动固定采样率"), kFixedRate));
  // Shows the device's current user rate, with the device's rate list as options; with no source
  // it shows "0" and has no options.
  PropertyGridProperty* rate = ListRow("采样率", Number(s ? s->GetUserSampleRate() : 0), "选择采样率", kRate);
  if (s)
    for (uint32_t r : s->GetSampleRateList()) rate->AddOption(Number(r));
  fixed->AddSubItem(rate);
  m_grid->AddProperty(fixed);

  auto* probe = new PropertyGridProperty(QStringLiteral("探头设定"));
  PropertyGridProperty* factor =
      ListRow("探头倍数", s && s->GetProbeFactor() != 1 ? QStringLiteral("×10") : QStringLiteral("×1"), "设置探头倍数",
              kProbe);
  factor->AddOption(QStringLiteral("×1"));
  factor->AddOption(QStringLiteral("×10"));
  probe->AddSubItem(factor);
  m_grid->AddProperty(probe);
}

LRESULT CSbqUsbProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  auto* row = reinterpret_cast<CCheckBoxProp*>(lParam);
  const int id = static_cast<int>(wParam);
  BasicUsbWave* s = Source();
  // Running state before the box acts, used to tell whether this box started the run.
  const bool wasRunning = s && s->IsRunning();
  if (OnChannelBox(id, row)) {
    // A run's start clears what the device was still to be told, so a
    // calibration ticked before it goes out again with the run.
    auto* calibration = dynamic_cast<CCheckBoxProp*>(Row(kCalibration));
    // Resends calibration only on the step from not running to running, and only while its box is
    // ticked.
    if (s && !wasRunning && s->IsRunning() && calibration && calibration->IsChecked()) s->SetCalibration(true);
  } else if (row) {
    const bool on = row->IsChecked();
    switch (id) {
      case kFixedRate:
        if (s) s->SetFixedRate(on);
        // The rate list is greyed while the fixed-rate box is ticked.
        if (PropertyGridProperty* rate = Row(kRate)) rate->Enable(!on);
        break;
      case kCalibration:
        if (s) s->SetCalibration(on);
        break;
      case kAutoInterpolation:
        if (m_interpolation) {
          // Turning automatic interpolation on or off also clears the manual flag.
          m_interpolation->flag1 = on;
          m_interpolation->flag2 = false;
        }
        if (auto* manual = dynamic_cast<CCheckBoxProp*>(Row(kInterpolation))) {
          // The manual box is unticked to match the cleared flag, and greyed while automatic is
          // on.
          manual->SetChecked(false);
          manual->Enable(!on);
        }
        break;
      case kInterpolation:
        if (m_interpolation) m_interpolation->flag2 = on;
        break;
      default: break;
    }
  }
  // Runs after every box, since a channel change can change which trigger sources are usable.
  UpdateTriggerSources();
  return 0;
}

LRESULT CSbqUsbProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  if (!row || !m_trigger) return 0;
  BasicUsbWave* s = Source();
  // Hardware routing needs a source; without one, edits go to the pipeline's trigger.
  const bool hardware = m_triggerMode == TriggerHardware && s;
  const QString text = row->GetValue().toString();
  switch (static_cast<int>(row->GetData())) {
    case kTriggerType:
      // Unreadable text keeps the previous type.
      m_triggerType = CSbqShKProperty::TriggerTypeOfText(text).value_or(m_triggerType);
      hardware ? s->SetTriggerCondition(m_triggerType) : m_trigger->SetType(m_triggerType);
      break;
    case kTriggerLevel:
      m_triggerLevel = row->GetValue().toInt();
      hardware ? s->SetTriggerLevel(m_triggerLevel) : m_trigger->SetLevel(m_triggerLevel);
      break;
    case kTriggerSource:
      ChooseTriggerSource(row);
      // Sent after ChooseTriggerSource, so a refused channel source sends each.
      hardware ? s->SetTriggerSource(m_triggerSource) : m_trigger->SetSource(m_triggerSource);
      break;
    case kTriggerDelay:
      m_triggerDelay = row->GetValue().toInt();
      hardware ? s->SetTriggerDelay(m_triggerDelay) : m_trigger->SetDelay(m_triggerDelay);
      break;
    case kRate:
      // The chosen text is converted with CStringToInt.
      if (s) s->SetUserSampleRate(CStringToInt(text));
      break;
    case kProbe:
      if (s) s->SetProbeFactor(ProbeFactorOfText(text));
      break;
    case kTriggerMode:
      // Any text except the hardware option means software; the rows are then refilled for the new
      // mode.
      SetTriggerMode(text == QString::fromUtf8(kHardware) ? TriggerHardware : TriggerSoftware);
      RefreshTriggerRows();
      break;
    default: break;
  }
  return 0;
}

// ---- the small devices

int CSbqUsbOviProperty::Create(CAbsPropertyCtrl* pane) {
  if (!Bind(pane)) return -1;
  // Small devices always use the software trigger.
  m_triggerMode = TriggerSoftware;
  // Copies the values Bind just reset on the pipeline's trigger before AddTriggerGroup, so the
  // rows show them.
  m_triggerSource = m_trigger->GetSource();
  m_triggerType = m_trigger->GetType();
  m_triggerLevel = m_trigger->GetLevel();
  m_triggerDelay = m_trigger->GetDelay();
  if (!CreateGridWithChannels(pane)) return -1;

  // Hardware is never offered here.
  AddTriggerGroup(false, "设置触发源");
  AddDeviceRows(false);
  return 0;
}

LRESULT CSbqUsbOviProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  // Ids other than the channel boxes are ignored; the result of OnChannelBox is not needed.
  OnChannelBox(static_cast<int>(wParam), reinterpret_cast<CCheckBoxProp*>(lParam));
  UpdateTriggerSources();
  return 0;
}

// The trigger is always the pipeline's; the set keeps the values too, so that
// a run's first start hands on what the rows show.
LRESULT CSbqUsbOviProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  if (!row || !m_trigger) return 0;
  switch (static_cast<int>(row->GetData())) {
    case kTriggerType:
      m_triggerType = CSbqShKProperty::TriggerTypeOfText(row->GetValue().toString()).value_or(m_triggerType);
      m_trigger->SetType(m_triggerType);
      break;
    case kTriggerLevel:
      m_triggerLevel = row->GetValue().toInt();
      m_trigger->SetLevel(m_triggerLevel);
      break;
    case kTriggerSource:
      // ChooseTriggerSource stores the code that stands and returns it for the pipeline.
      m_trigger->SetSource(ChooseTriggerSource(row));
      break;
    case kTriggerDelay:
      m_triggerDelay = row->GetValue().toInt();
      m_trigger->SetDelay(m_triggerDelay);
      break;
    default: break;
  }
  return 0;
}
