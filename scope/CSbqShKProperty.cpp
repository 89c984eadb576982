/*
 * Implements the sound-card set. Create binds the host's capture, trigger settings and views,
 * resets the trigger, and builds the grid rows; after that, the pane routes checkbox and row edits
 * here. A channel checkbox starts or stops that channel through SbqRunSteps, then locks or unlocks
 * the rate and buffer rows and rebuilds the trigger-source list. List and number rows write
 * straight into the capture or the trigger. List texts map to values through the three tables, so
 * an option is accepted only when its text is in its table.
 */
#include "scope/CSbqShKProperty.h"

#include "scope/SbqTextTable.h"

#include <array>
#include <utility>

#include "acquisition/CWaveIn.h"
#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CSimBoundedNumberSubProp.h"
#include "dsp/SbqChufaCalCenter.h"
#include "platform/MessageBox.h"
#include "scope/SbqAcquisitionHost.h"

namespace {

// A list row's text and the value it stands for. TextOfValue and ValueOfText look up in either
// direction.
struct TextValue {
  const char* text;
  int32_t value;
};

constexpr std::array<TextValue, 15> kRates = {{{"2K", 2000},
                                                {"4K", 4000},
                                                {"8K", 8000},
                                                {"11.025K", 11025},
                                                {"16K", 16000},
                                                {"22.05K", 22050},
                                                {"32K", 32000},
                                                {"44.1K", 44100},
                                                {"48K", 48000},
                                                {"64K", 64000},
                                                {"88.2K", 88200},
                                                {"96K", 96000},
                                                {"176.4K", 176400},
                                                {"192K", 192000},
                                                {"200K", 200000}}};
constexpr std::array<TextValue, 6> kTriggerTypes = {{{"上升沿", TriggerRising},
                                                     {"下降沿", TriggerFalling},
                                                     {"上升/下降沿", TriggerEitherEdge},
                                                     {"差分", TriggerSlope},
                                                     {"上/下+差分", TriggerEitherSlope},
                                                     {"不触发", TriggerNone}}};
constexpr std::array<TextValue, 3> kTriggerSources = {
    {{"各自", TriggerEach}, {"左通道", TriggerLeft}, {"右通道", TriggerRight}}};

template <size_t N>
void AddOptions(PropertyGridProperty* row, const std::array<TextValue, N>& table) {
  // Options appear in table order.
  for (const TextValue& e : table) row->AddOption(QString::fromUtf8(e.text));
}

const char* const kCloseRefused = "请先关闭声卡！";
const char* const kSourceNeedsBoth = "只有两个通道都开启才能设置“左通道”和“右通道”为触发源";

}  // namespace

// An unknown text gives no value, and OnPropertyChanged then keeps the previous one.
std::optional<int32_t> CSbqShKProperty::RateOfText(const QString& text) { return ValueOfText(kRates, text); }
std::optional<int32_t> CSbqShKProperty::TriggerTypeOfText(const QString& text) {
  return ValueOfText(kTriggerTypes, text);
}
std::optional<int32_t> CSbqShKProperty::TriggerSourceOfText(const QString& text) {
  return ValueOfText(kTriggerSources, text);
}

int CSbqShKProperty::Create(CAbsPropertyCtrl* pane) {
  SbqAcquisitionHost* host = HostOf(pane);
  // Without a sound card or trigger the set fails to create, and the pane drops it.
  if (!host || !host->SoundCard() || !host->Trigger()) return -1;
  m_capture = host->SoundCard();
  m_trigger = host->Trigger();
  m_views = host;
  // The trigger is reset before the rows are built, so AddTriggerRows reads back source
  // TriggerEach and type TriggerRising rather than an earlier set's choices.
  m_trigger->Set(TriggerSoftware, TriggerEach, TriggerRising, 0, 0);
  m_grid = CreateGrid(pane, 2);
  if (!m_grid) return -1;
  AddRows(pane);
  return 0;
}

void CSbqShKProperty::AddRows(CAbsPropertyCtrl* pane) {
  auto* channels = new PropertyGridProperty(QStringLiteral("通道控制"));
  channels->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("左通道"), false, QStringLiteral("控制左通道"), kCh1));
  channels->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("右通道"), false, QStringLiteral("控制右通道"), kCh2));
  m_grid->AddProperty(channels);

  // A new set shows the rate the capture is set to (a set of an earlier
  // visit may have changed it); any other rate falls back to 48K.
  const std::optional<int32_t> known = RateOfText(TextOfValue(kRates, static_cast<int32_t>(m_capture->m_sampleRate)));
  m_sampleRate = known.value_or(48000);
  auto* card = new PropertyGridProperty(QStringLiteral("声卡属性"));
  // The row only shows m_sampleRate. The capture's own rate changes only on a later edit through
  // OnPropertyChanged.
  PropertyGridProperty* rate = ListRow("采样率", TextOfValue(kRates, m_sampleRate), "设置声卡的采样率", kRate);
  AddOptions(rate, kRates);
  card->AddSubItem(rate);
  // The bits row has no options and no case in OnPropertyChanged, so it only displays 16.
  card->AddSubItem(ListRow("位数", QStringLiteral("16"), "设置声卡的位数", kBits));
  m_grid->AddProperty(card);
  AddTriggerRows();

  auto* data = new PropertyGridProperty(QStringLiteral("数据属性"));
  // The number row bounds the length to 1000 through 9999999.
  data->AddSubItem(NumberRow("缓冲区长度", m_bufferLength,
                             "设置缓冲区的长度\n实际的数据个数为:\"缓冲区长度/2(声道数)/2(16位数据为2个字节)\"",
                             kBufferLength, 1000, 9999999));
  m_grid->AddProperty(data);

  auto* top = new PropertyGridProperty(QStringLiteral("窗口顶端显示"));
  top->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("最大值"), true, QStringLiteral("是否显示测得波形的最大值"),
                                    kShowMax));
  top->AddSubItem(new CCheckBoxProp(pane, QStringLiteral("最小值"), true, QStringLiteral("是否显示测得波形的最小值"),
                                    kShowMin));
  m_grid->AddProperty(top);
}

// The trigger rows start from the pipeline's settings.
void CSbqShKProperty::AddTriggerRows() {
  // The mode is fixed to software, and the list offers only that option.
  m_triggerMode = TriggerSoftware;
  auto* trigger = new PropertyGridProperty(QStringLiteral("触发条件"));
  PropertyGridProperty* mode = ListRow("触发", QStringLiteral("软件触发"), "设置软件/硬件触发", kTriggerMode);
  mode->AddOption(QStringLiteral("软件触发"));
  trigger->AddSubItem(mode);
  m_triggerSource = m_trigger->GetSource();
  PropertyGridProperty* source = ListRow("触发源", TextOfValue(kTriggerSources, m_triggerSource), "设置触发源", kTriggerSource);
  // Only "各自" is offered at first. UpdateTriggerSources widens the list once both channels
  // acquire.
  source->AddOption(QStringLiteral("各自"));
  trigger->AddSubItem(source);
  m_triggerType = m_trigger->GetType();
  PropertyGridProperty* type = ListRow("触发条件", TextOfValue(kTriggerTypes, m_triggerType), "设置触发条件", kTriggerType);
  AddOptions(type, kTriggerTypes);
  trigger->AddSubItem(type);
  m_triggerLevel = m_trigger->GetLevel();
  // The level is bounded to the 16-bit sample range, -32768 to 32767.
  trigger->AddSubItem(NumberRow("触发电平", m_triggerLevel, "设置触发电平", kTriggerLevel, -32768, 32767));
  m_triggerDelay = m_trigger->GetDelay();
  // The delay is a percentage bounded to -100 through 100.
  trigger->AddSubItem(NumberRow("触发延迟(%)", m_triggerDelay,
                                "设置触发延迟\n以百分比的形式设置，\t\t其中缓冲区长度/存储深度就是100%",
                                kTriggerDelay, -100, 100));
  m_grid->AddProperty(trigger);
}

bool CSbqShKProperty::CanClose() {
  // While any channel acquires the close is refused with a box, and the pane keeps this set.
  if (!IsCh1On() && !IsCh2On()) return true;
  ShowMessageBox(kCloseRefused);
  return false;
}

// Each query is false without a capture, that is, before Create succeeds.
bool CSbqShKProperty::IsCh1On() { return m_capture && m_capture->IsCh1On(); }
bool CSbqShKProperty::IsCh2On() { return m_capture && m_capture->IsCh2On(); }
bool CSbqShKProperty::IsPaused() { return m_capture && m_capture->IsPaused(); }
int32_t CSbqShKProperty::GetSampleRate() {
  return m_capture ? static_cast<int32_t>(m_capture->m_sampleRate) : 0;
}

bool CSbqShKProperty::TogglePause() {
  if (!m_capture) return false;
  if (m_capture->IsPaused()) {
    // When the capture is not open, nothing is resumed and the call still returns true (paused).
    if (m_capture->IsOpen()) m_capture->Resume();
    return m_capture->IsPaused();
  }
  // Nothing acquires, so there is nothing to pause: the call returns false.
  if (!IsCh1On() && !IsCh2On()) return false;
  if (m_capture->IsOpen()) m_capture->Pause();
  // The result is the state after the attempt: true when the pause took effect.
  return m_capture->IsPaused();
}

LRESULT CSbqShKProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  auto* row = reinterpret_cast<CCheckBoxProp*>(lParam);
  const int id = static_cast<int>(wParam);
  // Only the two channel rows start or stop anything. Any other checkbox still falls through to
  // the refresh below.
  if ((id == kCh1 || id == kCh2) && row) {
    const int channel = id == kCh1 ? 1 : 2;
    if (!row->IsChecked())
      StopChannel(channel);
    else if (!StartChannel(channel))
      row->SetChecked(false);
  }
  // After every checkbox change the rate and buffer rows are locked or unlocked, and the trigger
  // list follows the channels.
  EnableSourceRows();
  UpdateTriggerSources();
  return 0;
}

void CSbqShKProperty::EnableSourceRows() {
  const bool idle = !IsCh1On() && !IsCh2On();
  // The rate and buffer length can be edited only while nothing acquires, since the buffer length
  // is applied at a run's first start.
  for (int id : {kRate, kBufferLength})
    if (PropertyGridProperty* row = Row(id)) row->Enable(idle);
}

void CSbqShKProperty::UpdateTriggerSources() {
  PropertyGridProperty* row = Row(kTriggerSource);
  if (!row) return;
  // The list is rebuilt from scratch each time, so options never pile up.
  row->RemoveAllOptions();
  if (IsCh1On() && IsCh2On()) {
    // With both channels on, all three sources are offered and the current choice is kept.
    AddOptions(row, kTriggerSources);
    return;
  }
  row->AddOption(QStringLiteral("各自"));
  // With one or no channel, the source is forced to TriggerEach in the set, the row and the
  // trigger alike.
  m_triggerSource = TriggerEach;
  row->SetValue(QStringLiteral("各自"));
  if (m_trigger) m_trigger->SetSource(TriggerEach);
}

LRESULT CSbqShKProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  // Before Create succeeds, no edit is written anywhere.
  if (!row || !m_trigger || !m_capture) return 0;
  const QString text = row->GetValue().toString();
  // Rows are told apart by their data id, the RowId given when each row was made.
  switch (static_cast<int>(row->GetData())) {
    case kRate:
      // An unmatched text keeps the old rate: a typed "50K" leaves 48000.
      m_sampleRate = RateOfText(text).value_or(m_sampleRate);
      m_capture->m_sampleRate = static_cast<uint32_t>(m_sampleRate);
      break;
    case kTriggerType:
      m_triggerType = TriggerTypeOfText(text).value_or(m_triggerType);
      m_trigger->SetType(m_triggerType);
      break;
    case kTriggerLevel:
      m_triggerLevel = row->GetValue().toInt();
      m_trigger->SetLevel(m_triggerLevel);
      break;
    case kBufferLength:
      m_bufferLength = row->GetValue().toInt();  // reaches the capture at the next first start
      break;
    case kTriggerSource:
      m_triggerSource = TriggerSourceOfText(text).value_or(m_triggerSource);
      // A left or right source needs both channels. Otherwise the user is told, and the source
      // goes back to each channel on its own.
      if (!(IsCh1On() && IsCh2On()) && m_triggerSource != TriggerEach) {
        ShowMessageBox(kSourceNeedsBoth);
        m_triggerSource = TriggerEach;
        row->SetValue(QStringLiteral("各自"));
      }
      // The source is written on every path, so the trigger and the row agree.
      m_trigger->SetSource(m_triggerSource);
      break;
    case kTriggerDelay:
      m_triggerDelay = row->GetValue().toInt();
      m_trigger->SetDelay(m_triggerDelay);
      break;
    default: break;
  }
  return 0;
}

bool CSbqShKProperty::StartCh1() { return StartChannel(1); }
bool CSbqShKProperty::StartCh2() { return StartChannel(2); }
void CSbqShKProperty::StopCh1() { StopChannel(1); }
void CSbqShKProperty::StopCh2() { StopChannel(2); }

bool CSbqShKProperty::StartChannel(int channel) {
  if (!m_capture || !m_views) return false;
  // The buffer length is applied only while no run is started. Once a channel runs, an edit waits
  // for the next run.
  if (!m_run.IsStarted()) m_capture->m_bufferBytes = static_cast<uint32_t>(m_bufferLength);
  // The trigger settings are passed as they stand now, so a start picks up edits made while idle.
  return m_run.StartChannel(channel, *m_capture, m_trigger,
                            {m_triggerMode, m_triggerSource, m_triggerType, m_triggerLevel, m_triggerDelay}, *m_views);
}

void CSbqShKProperty::StopChannel(int channel) {
  // Without a capture or views, a stop does nothing.
  if (m_capture && m_views) m_run.StopChannel(channel, *m_capture, *m_views);
}
