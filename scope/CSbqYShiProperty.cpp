/*
 * Drives the demo source's two channels from a property grid. Create takes the demo source,
 * trigger and views from the pane's host, seeds both synthesisers through InitSources and builds
 * the rows. The grid's notices (OnPropertyChanged, OnComboSelect, OnCheckBoxChanged) update one
 * shared set of wave values, which belongs to whichever channel the grid selects. ApplyWave pushes
 * those values to that channel's synthesiser only while it runs; a channel being switched on gets
 * them from RebuildWave instead, and composite waves go to the wave dialog, queued on the event
 * loop. The flags m_triggerApplied and m_viewsReset make the trigger and view reset happen once
 * per run, and are cleared when the last channel stops or a first start fails.
 */
#include "scope/CSbqYShiProperty.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <array>
#include <memory>

#include "acquisition/CYanshiWave.h"
#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CComboBoxProp.h"
#include "app/CSimBoundedNumberSubProp.h"
#include "dsp/SbqChufaCalCenter.h"
#include "platform/MessageBox.h"
#include "scope/CSbqAbstProperty.h"
#include "scope/CYsWaveDialog.h"
#include "scope/SbqAcquisitionHost.h"

namespace {

// Order matters: a wave kind is its index here plus 1, so 合成, the seventh entry, is kind 7, the
// value kComposite holds.
constexpr std::array<const char*, 7> kWaveKinds = {"正弦波", "正三角波", "矩形波", "上锯齿波",
                                                    "下锯齿波", "白噪声",   "合成"};
const char* const kCloseRefused = "请先关闭仿真模式！";
const char* const kFrequencyRefused = "频率应小于采样率的1/2！";

// One function-local static shared by every set, so a runner installed through SetDialogRunner
// applies to all later dialogs; while it is empty, dialog.exec() is used.
CSbqYShiProperty::DialogRunner& Runner() {
  static CSbqYShiProperty::DialogRunner runner;
  return runner;
}

}  // namespace

void CSbqYShiProperty::SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

// Kinds outside 1..7, such as 0 or 8, give an empty string; kind 3 gives the third text.
QString CSbqYShiProperty::WaveKindText(int32_t kind) {
  if (kind < 1 || kind > static_cast<int32_t>(kWaveKinds.size())) return {};
  return QString::fromUtf8(kWaveKinds[static_cast<size_t>(kind - 1)]);
}

// Linear search; a text not in the list gives 0, which OnComboSelect treats as no change.
int32_t CSbqYShiProperty::WaveKindOfText(const QString& text) {
  for (size_t i = 0; i < kWaveKinds.size(); ++i)
    if (text == QString::fromUtf8(kWaveKinds[i])) return static_cast<int32_t>(i + 1);
  return 0;
}

// Computed in int64_t, so doubling a large frequency cannot overflow; frequency 24000 at rate
// 48000 gives 48000 < 48000, false, so exactly half the rate is refused.
bool CSbqYShiProperty::IsBelowHalfRate(int64_t frequency, int64_t rate) { return 2 * frequency < rate; }

// Without a demo source nothing counts as running; any channel number other than 2 is read as CH1.
bool CSbqYShiProperty::IsRunning(int channel) const {
  if (!m_demo) return false;
  return channel == 2 ? m_demo->IsCh2On() : m_demo->IsCh1On();
}

// Returns -1 when the host, its demo source or its trigger is missing, before any of them is
// stored. The pointers are taken before InitSources, which needs m_demo, and the grid is created
// before AddRows fills it.
int CSbqYShiProperty::Create(CAbsPropertyCtrl* pane) {
  m_pane = pane;
  SbqAcquisitionHost* host = CSbqAbstProperty::HostOf(pane);
  if (!host || !host->Demo() || !host->Trigger()) return -1;
  m_demo = host->Demo();
  m_trigger = host->Trigger();
  m_views = host;
  // The row shows the block length the source makes.
  m_blockLength = m_demo->m_samplesPerBlock.load();
  InitSources();
  m_grid = CreateGrid(pane, 1);
  if (!m_grid) return -1;
  AddRows();
  return 0;
}

// Runs once until StopChannel clears m_sourcesInitialised. It gives each empty synthesiser one
// base wave of its channel's kind from the shared values, then copies the phase difference, the
// sample rate of both synthesisers and the refresh period to the demo source.
void CSbqYShiProperty::InitSources() {
  if (m_sourcesInitialised || !m_demo) return;
  // A synthesiser that already holds waves (from an earlier visit, or built
  // in the wave dialog) keeps them: adding to it would make it composite.
  for (int channel : {1, 2}) {
    const int32_t kind = channel == 1 ? m_ch1Kind : m_ch2Kind;
    // Duty is kept as a percentage and passed as a fraction: 50 becomes 0.5.
    m_demo->EditSynth(channel, [&](CBasicCreatWave& s) {
      if (s.GetWaveCount() == 0)
        s.AddWave(kind, m_peak, static_cast<uint32_t>(m_frequency), 0, m_attenuation, wavecombine::Base,
                  m_duty / 100.0);
    });
  }
  m_demo->SetPhaseDifference(m_phaseDifference);
  m_demo->Synth(1).SetSampleRate(m_sampleRate);
  m_demo->Synth(2).SetSampleRate(m_sampleRate);
  m_demo->m_periodMs = m_refreshMs;
  m_sourcesInitialised = true;
}

// Builds five groups. The id given to each row is what the notice handlers later switch on, so an
// id changed here must change in those handlers too.
void CSbqYShiProperty::AddRows() {
  QObject* owner = m_pane;
  auto* channels = new PropertyGridProperty(QStringLiteral("通道控制"));
  channels->AddSubItem(
      new CCheckBoxProp(owner, QStringLiteral("左通道(CH1)"), false, QStringLiteral("控制左通道"), kCh1));
  channels->AddSubItem(
      new CCheckBoxProp(owner, QStringLiteral("右通道(CH2)"), false, QStringLiteral("控制右通道"), kCh2));
  m_grid->AddProperty(channels);

  auto* props = new PropertyGridProperty(QStringLiteral("通道属性"));
  // The channel row starts at m_selectedChannel, with editing off and only the options CH1 and
  // CH2; ChannelOfSelection reads it as 2 for CH2 and 1 otherwise.
  auto* channel = new PropertyGridProperty(QStringLiteral("通道选择"), QVariant(m_selectedChannel),
                                           QStringLiteral("选择要设置的通道选择的名字"), kChannel);
  channel->AddOption(QStringLiteral("CH1"));
  channel->AddOption(QStringLiteral("CH2"));
  channel->AllowEdit(false);
  props->AddSubItem(channel);
  // Starts at CH1's kind, matching the default selection; RefreshValues later writes the kind of
  // whichever channel is selected.
  auto* wave = new CComboBoxProp(QStringLiteral("波形"), QVariant(WaveKindText(m_ch1Kind)), QStringLiteral("选择波形"),
                                 kWave);
  wave->SetOwner(owner);
  wave->AllowEdit(false);
  for (const char* k : kWaveKinds) wave->AddOption(QString::fromUtf8(k));
  props->AddSubItem(wave);
  // Range 0 to 100, since the value is a percentage that is divided by 100 before it reaches the
  // synthesiser.
  auto* duty = NumberRow("矩形波占空比(%)", m_duty, "设置矩形波占空比", kDuty, 0, 100);
  props->AddSubItem(duty);
  props->AddSubItem(NumberRow("峰值", m_peak, "设置峰值", kPeak, 0, 9999999));
  props->AddSubItem(NumberRow("频率", m_frequency, "设置频率", kFrequency, 0, 9999999));
  props->AddSubItem(NumberRow("衰减(dB)", m_attenuation, "设置衰减", kAttenuation, 0, 100));
  props->AddSubItem(NumberRow("偏置", m_offset, "偏置", kOffset, 0, 9999999));
  auto* colour = new PropertyGridColorProperty(QStringLiteral("颜色"), QColorFromColorRef(m_colour),
                                               QStringLiteral("选择线的颜色"), kColour);
  colour->EnableOtherButton(QStringLiteral("其它..."));
  // The automatic colour is the application palette's button colour.
  colour->EnableAutomaticButton(QStringLiteral("默认"), QApplication::palette().color(QPalette::Button));
  props->AddSubItem(colour);
  auto* width = NumberRow("线宽", m_lineWidth, "设置线的宽度", kLineWidth, 0, 5);
  width->AllowEdit(false);
  props->AddSubItem(width);
  m_grid->AddProperty(props);

  auto* phase = new PropertyGridProperty(QStringLiteral("相位差(CH2-CH1)"));
  // Range -180 to 180 degrees, which fits the int16_t m_phaseDifference.
  phase->AddSubItem(NumberRow("相位差", m_phaseDifference, "设置两个声道输出信号的相位差", kPhase, -180, 180));
  m_grid->AddProperty(phase);

  auto* source = new PropertyGridProperty(QStringLiteral("属性设置"));
  source->AddSubItem(NumberRow("采样率", m_sampleRate, "设置仿真波形的采样率", kRate, 1, 9999999));
  // Fixed text 32 with editing off; no handler case reads kBits.
  auto* bits = new PropertyGridProperty(QStringLiteral("位数"), QVariant(QStringLiteral("32")),
                                        QStringLiteral("设置数据的位数"), kBits);
  bits->AllowEdit(false);
  source->AddSubItem(bits);
  source->AddSubItem(NumberRow("刷新率(ms)", m_refreshMs, "设置两个数据刷新的频率", kRefresh, 0, 9999999));
  m_grid->AddProperty(source);

  auto* data = new PropertyGridProperty(QStringLiteral("数据属性"));
  // Starts at the block length read from the demo source in Create, not at the field's default.
  data->AddSubItem(
      NumberRow("缓冲区长度", m_blockLength, "设置缓冲区长度，即每屏数据的个数", kBlockLength, 1, 9999999));
  m_grid->AddProperty(data);
  // Hidden at creation; RefreshRows shows it only while the selected kind equals
  // wavekind::Rectangle.
  duty->Show(false);
}

// Refuses, with a message box, while either demo channel runs; with both stopped it closes without
// touching the demo source.
bool CSbqYShiProperty::CanClose() {
  if (!AnyRunning()) return true;
  ShowMessageBox(kCloseRefused);
  return false;
}

// wParam carries the row id and lParam the check box. Unchecking stops the channel. Checking first
// rebuilds a non-composite wave from the shared values, then starts the channel, and unticks the
// box if the start fails. The rows are refreshed for every id, so the source rows' enable state
// follows AnyRunning after each toggle.
LRESULT CSbqYShiProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  auto* row = reinterpret_cast<CCheckBoxProp*>(lParam);
  const int id = static_cast<int>(wParam);
  if ((id == kCh1 || id == kCh2) && row) {
    const int channel = id == kCh1 ? 1 : 2;
    if (!row->IsChecked()) {
      StopChannel(channel);
    } else {
      // A composite wave is left as the dialog built it, because RebuildWave would replace it with
      // a single wave.
      if (Kind(channel) != kComposite) RebuildWave(channel);
      if (!StartChannel(channel)) row->SetChecked(false);
    }
  }
  EnableSourceRows();
  RefreshValues();
  RefreshRows();
  return 0;
}

// Sample rate and block length can be edited only while both channels are stopped.
void CSbqYShiProperty::EnableSourceRows() {
  const bool idle = !AnyRunning();
  for (int id : {kRate, kBlockLength})
    if (PropertyGridProperty* row = Row(id)) row->Enable(idle);
}

// Clears the channel's synthesiser and adds one base wave from the shared values, so earlier
// components, including a composite, are lost; the phase difference is applied again afterwards.
void CSbqYShiProperty::RebuildWave(int channel) {
  if (!m_demo) return;
  const int32_t kind = Kind(channel);
  m_demo->EditSynth(channel, [&](CBasicCreatWave& s) {
    s.Clear();
    s.AddWave(kind, m_peak, static_cast<uint32_t>(m_frequency), 0, m_attenuation, wavecombine::Base, m_duty / 100.0);
  });
  m_demo->SetPhaseDifference(m_phaseDifference);
}

bool CSbqYShiProperty::StartCh1() { return StartChannel(1); }
bool CSbqYShiProperty::StartCh2() { return StartChannel(2); }
void CSbqYShiProperty::StopCh1() { StopChannel(1); }
void CSbqYShiProperty::StopCh2() { StopChannel(2); }

// Returns false without changes if a pointer is missing. The software trigger is set only at the
// first start of a run, and both view channels are switched off once before the started channel is
// switched on, so a second start keeps the first channel visible.
bool CSbqYShiProperty::StartChannel(int channel) {
  if (!m_demo || !m_views || !m_trigger) return false;
  if (!m_triggerApplied) {
    m_trigger->Set(TriggerSoftware, TriggerEach, TriggerNone, 0, 0);
    m_triggerApplied = true;
  }
  if (!m_viewsReset) {
    m_views->DisableCh1();
    m_views->DisableCh2();
    m_viewsReset = true;
  }
  channel == 1 ? m_views->EnableCh1() : m_views->EnableCh2();
  const bool ok = channel == 1 ? m_demo->StartCh1() : m_demo->StartCh2();
  if (!ok) {
    // Nothing runs on this channel: its check box, the views and the run's
    // flags say so too.
    channel == 1 ? m_views->DisableCh1() : m_views->DisableCh2();
    // The once-per-run flags are cleared only when the other channel is idle too, so the next
    // start repeats the trigger and view reset.
    if (!AnyRunning()) m_triggerApplied = m_viewsReset = false;
  }
  return ok;
}

// Stopping the last running channel also clears m_sourcesInitialised, so a later InitSources call
// runs again.
void CSbqYShiProperty::StopChannel(int channel) {
  if (!m_demo || !m_views) return;
  if (channel == 1) {
    m_demo->StopCh1();
    m_views->DisableCh1();
  } else {
    m_demo->StopCh2();
    m_views->DisableCh2();
  }
  if (AnyRunning()) return;
  m_sourcesInitialised = false;
  m_triggerApplied = false;
  m_viewsReset = false;
}

// Dispatches on the row id from GetData. The value is read as an int up front, which the channel
// and colour cases do not use. Wave values go through ApplyWave, while phase, rate and refresh
// period go straight to the demo source. Every path except a refused frequency ends with
// RefreshRows.
LRESULT CSbqYShiProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  if (!row || !m_demo) return 0;
  const int value = row->GetValue().toInt();
  switch (static_cast<int>(row->GetData())) {
    case kChannel:
      m_selectedChannel = row->GetValue().toString();
      RefreshValues();
      break;
    case kPeak:
      m_peak = value;
      ApplyWave();
      break;
    case kFrequency:
      // At rate 48000, a frequency of 24000 or more is refused: a message box is shown and the row
      // goes back to the previous m_frequency.
      if (!IsBelowHalfRate(value, m_sampleRate)) {
        ShowMessageBox(kFrequencyRefused);
        row->SetValue(QVariant(m_frequency));
        return 0;
      }
      m_frequency = value;
      ApplyWave();
      break;
    case kColour:
      // The colour is stored only while a channel is selected.
      if (HasSelection())
        if (auto* c = dynamic_cast<PropertyGridColorProperty*>(row)) m_colour = ColorRefFromQColor(c->GetColor());
      break;
    case kLineWidth: m_lineWidth = value; break;
    case kDuty:
      m_duty = value;
      ApplyWave();
      break;
    case kPhase:
      m_phaseDifference = static_cast<int16_t>(value);
      m_demo->SetPhaseDifference(m_phaseDifference);
      break;
    case kRate:
      // Both synthesisers always share one sample rate.
      m_sampleRate = value;
      m_demo->Synth(1).SetSampleRate(value);
      m_demo->Synth(2).SetSampleRate(value);
      break;
    case kRefresh:
      m_refreshMs = value;
      m_demo->m_periodMs = value;
      break;
    case kAttenuation:
      m_attenuation = value;
      ApplyWave();
      break;
    case kOffset:
      m_offset = value;
      // The offset goes only to the selected channel's synthesiser, directly rather than through
      // ApplyWave, so it applies whether that channel runs or not.
      m_demo->Synth(ChannelOfSelection()).SetDcOffset(value);
      break;
    case kBlockLength:
      m_blockLength = value;
      // While any channel runs, only the set's copy changes and the demo source's block length is
      // left as it is.
      if (!AnyRunning()) m_demo->m_samplesPerBlock = value;
      break;
    default: break;
  }
  RefreshRows();
  return 0;
}

// Only the wave row, with a channel selected, changes the kind, and an unknown text gives 0 and is
// ignored. Choosing 合成 sets kComposite, which makes ApplyWave open the wave dialog.
LRESULT CSbqYShiProperty::OnComboSelect(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  if (row && static_cast<int>(row->GetData()) == kWave && HasSelection()) {
    const int32_t kind = WaveKindOfText(row->GetValue().toString());
    if (kind != 0) {
      SelectedKind() = kind;
      ApplyWave();
    }
  }
  RefreshRows();
  return 0;
}

// Without a selection, or for a composite wave, the dialog opens instead of a direct edit.
// Otherwise the running channel's wave is changed in place with the shared values.
void CSbqYShiProperty::ApplyWave() {
  const int channel = ChannelOfSelection();
  if (!HasSelection() || Kind(channel) == kComposite) {
    OpenWaveDialog(channel);
    return;
  }
  if (!IsRunning(channel)) return;  // a stopped channel gets the values when it starts
  const int32_t kind = Kind(channel);
  m_demo->EditSynth(channel, [&](CBasicCreatWave& s) {
    // Only the first component's id is fetched, and only that component is modified.
    const int32_t id = s.GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    s.ModifyWave(id, kind, m_peak, static_cast<uint32_t>(m_frequency), m_attenuation, m_duty / 100.0);
  });
}

void CSbqYShiProperty::OpenWaveDialog(int channel) {
  // Run from the event loop: the grid's own notice is still on the stack.
  QWidget* pane = m_pane;
  if (!pane || !m_demo) return;
  // The queued call may run after the set is deleted. A weak copy of m_alive expires with the set
  // and is checked both before the dialog and after it returns. The pane and demo source are
  // captured by value so the dialog does not read members.
  std::weak_ptr<int> alive = m_alive;
  CYanshiWave* demo = m_demo;
  QMetaObject::invokeMethod(
      pane,
      [this, alive, pane, demo, channel] {
        if (alive.expired()) return;
        CYsWaveDialog dialog(demo, channel, pane);
        if (Runner())
          Runner()(dialog);
        else
          dialog.exec();
        if (alive.expired()) return;  // the set went meanwhile
        RefreshValues();
        RefreshRows();
      },
      Qt::QueuedConnection);
}

// Reads the selected channel's synthesiser back into the shared values. Only when GetFirstWave
// does not return -2 are peak, frequency, attenuation and duty loaded: frequency is capped at
// 9999999, the row's maximum, and duty is the fraction times 100, so 0.5 gives 50. The kind
// becomes kComposite when a second wave follows. Every value row is then rewritten and the grid
// redrawn.
void CSbqYShiProperty::RefreshValues() {
  if (!m_demo) return;
  const int channel = ChannelOfSelection();
  CBasicCreatWave& synth = m_demo->Synth(channel);
  WaveKind kind = 0;
  int32_t peak = 0, attenuation = 0;
  uint32_t frequency = 0;
  double duty = 0;
  const int32_t first = synth.GetFirstWave(&kind, &peak, &frequency, nullptr, &attenuation, nullptr, &duty);
  if (first != -2) {
    m_peak = peak;
    m_frequency = static_cast<int32_t>(std::min<uint32_t>(frequency, 9999999));
    m_attenuation = attenuation;
    m_duty = static_cast<int32_t>(duty * 100);
    // GetNextWave returning 0 or more means another component follows the first.
    const bool more = synth.GetNextWave(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) >= 0;
    SelectedKind() = more ? kComposite : kind;
  }
  if (!m_grid) return;
  auto set = [this](int id, const QVariant& v) {
    if (PropertyGridProperty* r = Row(id)) r->SetValue(v);
  };
  set(kChannel, m_selectedChannel);
  set(kWave, WaveKindText(Kind(channel)));
  set(kPeak, m_peak);
  set(kFrequency, m_frequency);
  set(kDuty, m_duty);
  set(kAttenuation, m_attenuation);
  if (auto* c = dynamic_cast<PropertyGridColorProperty*>(Row(kColour))) c->SetColor(QColorFromColorRef(m_colour));
  set(kLineWidth, m_lineWidth);
  RedrawGrid(m_grid);
}

// Show is called only when the visibility actually changes.
void CSbqYShiProperty::ShowRow(int id, bool show) {
  PropertyGridProperty* r = Row(id);
  if (r && r->IsVisible() != show) r->Show(show);
}

// Peak, frequency, phase and attenuation hide for a composite wave, whose components are edited in
// the dialog. The duty row shows only for wavekind::Rectangle, and the rate row is enabled only
// while no channel runs.
void CSbqYShiProperty::RefreshRows() {
  if (!m_grid) return;
  const int32_t kind = Kind(ChannelOfSelection());
  for (int id : {kPeak, kFrequency, kPhase, kAttenuation}) ShowRow(id, kind != kComposite);
  if (auto* c = dynamic_cast<PropertyGridColorProperty*>(Row(kColour))) c->SetColor(QColorFromColorRef(m_colour));
  if (PropertyGridProperty* r = Row(kLineWidth)) r->SetValue(m_lineWidth);
  ShowRow(kDuty, kind == wavekind::Rectangle);
  if (PropertyGridProperty* rate = Row(kRate)) rate->Enable(!AnyRunning());
  RedrawGrid(m_grid);
}
