/*
 * Builds and drives the sound-card settings grid of the generator and writes every change straight
 * into the HsfMngCenter. Create lays out four groups of rows, each tagged with a RowId as its
 * data, and seeds each empty channel synthesiser with one wave. The rows edit one shared set of
 * wave values (m_peak, m_frequency, m_duty and the rest) that belongs to whichever channel
 * EditedNumber reports. LoadChannel fills those values from that channel's first wave, ApplyWave
 * and StartChannelFromGrid push them back, and the grid's change, check-box and combo callbacks
 * run between them. Most handlers end in UpdateVisibility, which shows, hides or greys rows by
 * waveform code, play state and calibration.
 */
#include "generator/CHsfShKProperty.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <climits>

#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CComboBoxProp.h"
#include "app/CSimBoundedNumberSubProp.h"
#include "framework/DialogService.h"
#include "generator/HsfMngCenter.h"
#include "generator/ShkHechengWaveDlg.h"
#include "platform/MessageBox.h"

namespace {

// Pairs the label shown in the sample-rate drop-down with its rate in Hz.
struct RateText {
  const char* text;
  uint32_t rate;
};
// The order here is the order of the drop-down, and RateOfText returns the first exact text match,
// so two entries must not share a text.
constexpr RateText kRates[] = {{"2K", 2000},     {"4K", 4000},     {"8K", 8000},      {"11.025K", 11025},
                               {"16K", 16000},   {"22.05K", 22050}, {"32K", 32000},    {"44.1K", 44100},
                               {"48K", 48000},   {"64K", 64000},   {"88.2K", 88200},  {"96K", 96000},
                               {"176.4K", 176400}, {"192K", 192000}, {"200K", 200000}};

// AllowEdit(false) limits the row to the offered options. The id is stored as the row's data,
// which is what Row and the switch in OnPropertyChanged look up.
PropertyGridProperty* ListRow(const QString& name, const QString& value, const QString& description, int id,
                              const QStringList& options) {
  auto* row = new PropertyGridProperty(name, QVariant(value), description, static_cast<uintptr_t>(id));
  for (const QString& o : options) row->AddOption(o);
  row->AllowEdit(false);
  return row;
}

// min and max bound the value itself, while spinMin and spinMax bound the spin buttons. Frequency,
// for example, accepts 0..50000 when typed but spins only over 0..20000.
CSimBoundedNumberSubProp* Bounded(const QString& name, int value, const QString& description, int id, int min,
                                  int max, int spinMin, int spinMax) {
  auto* row = new CSimBoundedNumberSubProp(name, value, description, static_cast<uintptr_t>(id), min, max);
  row->EnableSpinControl(true, spinMin, spinMax);
  return row;
}

// The sample value a calibration takes when it is switched on: the peak row's
// value, or, while both channels play, the larger of it and the other
// channel's first peak (the row's description promises the maximum).
int32_t CalibrationSampleValue(HsfMngCenter& centre, int edited, int32_t peakRow) {
  // Example: the user edits CH1 with 300 in the peak row, both channels play, and CH2's first peak
  // is 500; the calibration sample becomes 500.
  int32_t sample = peakRow;
  const int other = edited == 1 ? 2 : 1;
  // With no edited channel (0), or with only one channel playing, the peak row's value is used
  // unchanged.
  if (edited != 0 && centre.IsPlaying(1) && centre.IsPlaying(2)) {
    int32_t peak = 0;
    // A negative result means the other channel has no wave, and its peak is then ignored.
    if (centre.Synth(other).GetFirstWave(nullptr, &peak, nullptr, nullptr, nullptr, nullptr, nullptr) >= 0)
      sample = std::max(sample, peak);
  }
  return sample;
}

}  // namespace

// A null centre makes Create return -1, and every handler then returns early.
CHsfShKProperty::CHsfShKProperty(HsfMngCenter* centre, std::function<bool()> generatorViewActive)
    : m_centre(centre), m_viewActive(std::move(generatorViewActive)) {}

// m_grid is a QPointer, so it turns null if the grid widget was already deleted elsewhere.
// DestroyWindow makes the same call.
CHsfShKProperty::~CHsfShKProperty() { DestroyGrid(m_grid); }

QStringList CHsfShKProperty::WaveTexts() {
  // A text's index plus 1 is its waveform code. OnComboSelect stores index+1, LoadChannel shows
  // text code-1, and the seventh text is code 7, kComposite.
  return {"正弦波", "正三角波", "矩形波", "上锯齿波", "下锯齿波", "白噪声", "合成"};
}

QStringList CHsfShKProperty::RateTexts() {
  QStringList out;
  // fromLatin1 is enough because every rate label is ASCII.
  for (const RateText& r : kRates) out << QString::fromLatin1(r.text);
  return out;
}

QStringList CHsfShKProperty::MixTexts() {
  // The index of a text is the OutputMixMode value handed to SetMixMode; LoadChannel maps the mode
  // back by the same index.
  return {"自身", "相加(CH1+CH2)", "相减(CH1-CH2)", "相减(CH2-CH1)", "相乘(CH1*CH2)"};
}

// Matches exactly: "44.1K" gives 44100, but "44100" or "44.1k" gives 0, which the sample-rate
// handler treats as a refusal.
uint32_t CHsfShKProperty::RateOfText(const QString& text) {
  for (const RateText& r : kRates)
    if (text == QLatin1String(r.text)) return r.rate;
  return 0;
}

PropertyGridProperty* CHsfShKProperty::Row(int id) const {
  // Returns null before Create, after the grid is gone, or for an id no row carries, so callers
  // must check the result.
  return m_grid ? m_grid->FindItemByData(static_cast<uintptr_t>(id)) : nullptr;
}

// Any text other than "CH1" or "CH2" gives 0, and every per-channel handler then leaves the centre
// alone.
int CHsfShKProperty::EditedNumber() const {
  if (m_editedChannel == QLatin1String("CH1")) return 1;
  if (m_editedChannel == QLatin1String("CH2")) return 2;
  return 0;
}

// Returns a reference so callers can assign the code. With no edited channel it falls back to
// m_ch1Code.
int& CHsfShKProperty::EditedCode() { return EditedNumber() == 2 ? m_ch2Code : m_ch1Code; }

int CHsfShKProperty::Create(CAbsPropertyCtrl* pane) {
  // Nothing is built without a centre.
  if (!m_centre) return -1;
  m_grid = CreateGrid(pane, 1);
  if (!m_grid) return -1;
  HsfMngCenter& c = *m_centre;
  // m_peak holds display units while calibration is on, so the stored count value is converted
  // before any row shows it.
  if (c.IsCalibrationOn()) m_peak = c.CountsToPeak(m_peak);

  auto* control = new PropertyGridProperty(QStringLiteral("通道控制"));
  // The check boxes start from the centre's actual play state, not from the set's values.
  control->AddSubItem(new CCheckBoxProp(pane, "左通道(CH1)", c.IsPlaying(1), "控制左通道", kCh1));
  control->AddSubItem(new CCheckBoxProp(pane, "右通道(CH2)", c.IsPlaying(2), "控制右通道", kCh2));

  auto* props = new PropertyGridProperty(QStringLiteral("通道属性"));
  props->AddSubItem(ListRow("通道选择", m_editedChannel, "选择要设置的通道选择的名字", kChannelSelect, {"CH1", "CH2"}));
  // The combo starts at the first waveform, code 1, which matches the default codes. LoadChannel
  // corrects it when a channel already has waves.
  auto* wave = new CComboBoxProp("波形", QVariant(WaveTexts().at(0)), "选择波形", kWave);
  wave->SetOwner(pane);
  wave->AllowEdit(false);
  for (const QString& t : WaveTexts()) wave->AddOption(t);
  props->AddSubItem(wave);
  auto* duty = Bounded("矩形波占空比(%)", m_duty, "设置矩形波占空比", kDuty, 0, 100, 0, 100);
  // The duty row starts hidden; UpdateVisibility shows it only for the rectangle wave.
  duty->Show(false, false);
  props->AddSubItem(duty);
  // 0..32767 is the count range; SetPeakRange later narrows the value bound when calibration is
  // on.
  props->AddSubItem(Bounded("峰值", m_peak, "设置峰值", kPeak, 0, 32767, 0, 32767));
  props->AddSubItem(Bounded("频率", m_frequency, "设置频率", kFrequency, 0, 50000, 0, 20000));
  props->AddSubItem(Bounded("初相位", m_phase, "设置初相位", kPhase, -180, 180, -180, 180));
  props->AddSubItem(Bounded("偏置", m_offset, "偏置", kOffset, -32767, 32767, -32767, 32767));
  props->AddSubItem(Bounded("衰减(dB)", m_attenuation, "设置衰减", kAttenuation, 0, 100, 0, 100));
  // The mix row starts at index 0, and UpdateVisibility shows it only while both channels play.
  props->AddSubItem(ListRow("输出控制", MixTexts().at(0), "设置左通道输出的属性", kOutputMix, MixTexts()));
  auto* colour = new PropertyGridColorProperty("颜色", QColorFromColorRef(m_colour), "选择线的颜色", kColour);
  colour->EnableOtherButton(QStringLiteral("其它..."));
  colour->EnableAutomaticButton(QStringLiteral("默认"), QApplication::palette().color(QPalette::Button));
  props->AddSubItem(colour);
  // The line width is changed only through the spin, over 0..5.
  auto* width = new PropertyGridProperty("线宽", QVariant(m_lineWidth), "设置线的宽度", kLineWidth);
  width->AllowEdit(false);
  width->EnableSpinControl(true, 0, 5);
  props->AddSubItem(width);

  auto* card = new PropertyGridProperty(QStringLiteral("声卡设置"));
  // The current rate is shown as plain digits such as "96000".
  card->AddSubItem(ListRow("采样率", QString::asprintf("%ld", static_cast<long>(c.SampleRate())), "设置声卡的采样率",
                           kSampleRate, RateTexts()));
  // The bit depth is shown read-only, and OnPropertyChanged has no case for it.
  auto* bits = new PropertyGridProperty("位数", QVariant(QStringLiteral("16")), "设置声卡的位数", kBits);
  bits->AllowEdit(false);
  card->AddSubItem(bits);

  const QString calText = QStringLiteral("根据声卡调整实际值和采样值之间比例\n如果两个通道开启，则以最大值为准");
  auto* cal = new PropertyGridProperty(QStringLiteral("电压值校准(峰值/mV)"));
  cal->AddSubItem(new CCheckBoxProp(pane, "电压值校准", c.IsCalibrationOn(), "电压值校准使能", kCalibrationOn));
  // The sample row is read-only; it is written only from the calibration check box handler.
  auto* sample = new PropertyGridProperty("采样值/mV", QVariant(c.CalibrationSample()), calText, kCalibrationSample);
  sample->AllowEdit(false);
  cal->AddSubItem(sample);
  // The lower bound of 1 matches the centre, which rejects a stored calibration value below 1.
  cal->AddSubItem(new CSimBoundedNumberSubProp("电压值/mV", c.CalibrationReal(), calText, kCalibrationReal, 1, INT_MAX));

  // Rows must be in the grid before SetPeakRange and LoadChannel run, because both find them with
  // Row.
  m_grid->AddProperty(control, false, false);
  m_grid->AddProperty(props, false, false);
  m_grid->AddProperty(card, false, false);
  m_grid->AddProperty(cal, false, false);
  SetPeakRange();
  m_grid->AdjustLayout();

  // Seed each channel with one wave from the set's values, unless it has
  // waves already (a set made again must not double them).
  bool seeded = false;
  // A channel that already has waves counts as seeded and is not given a second wave.
  for (int ch : {1, 2}) {
    if (c.Synth(ch).GetWaveCount() > 0) {
      seeded = true;
      continue;
    }
    // The duty is held in percent and the synthesiser takes a fraction, so 50 becomes 0.5.
    c.AddWave(ch, ChannelCode(ch), m_peak, static_cast<uint32_t>(m_frequency), m_phase, m_attenuation, m_duty / 100.0);
  }
  // Both channels are flagged, as ApplyWave and the centre's setters also do.
  c.Output().MarkChanged(1);
  c.Output().MarkChanged(2);
  if (seeded) LoadChannel();  // a set made again shows what the channel has
  UpdateVisibility();
  return 0;
}

void CHsfShKProperty::DestroyWindow() { DestroyGrid(m_grid); }
void CHsfShKProperty::RedrawWindow() { RedrawGrid(m_grid); }
void CHsfShKProperty::SetWindowPos(QWidget* insertAfter, int x, int y, int cx, int cy, unsigned flags) {
  PlaceGrid(m_grid, insertAfter, x, y, cx, cy, flags);
}
void CHsfShKProperty::MoveWindow(int x, int y, int cx, int cy) {
  // The move keeps the grid's z-order and does not activate it.
  PlaceGrid(m_grid, nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
}

bool CHsfShKProperty::RateFitsFrequencies(uint32_t rate) const {
  // Checks both the waves the channels already hold and m_frequency, which a check box would
  // start. Example: at rate 8000, an m_frequency of 5000 fails even if no wave exists yet.
  return m_centre->WavesBelowHalfRate(rate) && HsfMngCenter::IsBelowHalfRate(m_frequency, rate);
}

void CHsfShKProperty::SetPeakRange() {
  auto* peak = dynamic_cast<CSimBoundedNumberSubProp*>(Row(kPeak));
  if (!peak || !m_centre) return;
  // The value bound is whatever CountsToPeak gives for full scale while calibrated, and 32767
  // counts otherwise.
  const int max = m_centre->IsCalibrationOn() ? m_centre->CountsToPeak(32767) : 32767;
  peak->SetRange(0, max);
  // The spin keeps the full count range whatever the calibration.
  peak->EnableSpinControl(true, 0, 32767);
}

LRESULT CHsfShKProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  // lParam carries the changed row, and its data id picks the case. Every path except the
  // frequency refusal ends in UpdateVisibility.
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  if (!row || !m_centre) return 0;
  HsfMngCenter& c = *m_centre;
  const int edited = EditedNumber();
  // Read once as an integer; text rows yield 0 here, and only numeric cases use it.
  const int value = row->GetValue().toInt();
  switch (static_cast<int>(row->GetData())) {
    case kChannelSelect:
      // Earlier edits were already applied to the previous channel, so switching only loads the
      // new channel's values.
      m_editedChannel = row->GetValue().toString();
      LoadChannel();
      break;
    case kPeak:
      if (!edited) break;
      m_peak = value;
      ApplyWave();
      break;
    case kFrequency:
      if (!edited) break;
      // The 64-bit product cannot overflow. Example: rate 96000 and value 50000 give 100000, more
      // than the rate, so the edit is refused and the row goes back to m_frequency.
      if (static_cast<int64_t>(c.SampleRate()) < 2 * static_cast<int64_t>(value)) {
        ShowMessageBox("频率应小于采样率的1/2！");
        row->SetValue(QVariant(m_frequency));
        // Returning here skips UpdateVisibility.
        return 0;
      }
      m_frequency = value;
      ApplyWave();
      break;
    case kColour:
      if (!edited) break;
      if (auto* colour = dynamic_cast<PropertyGridColorProperty*>(row)) m_colour = ColorRefFromQColor(colour->GetColor());
      // The track is named by the channel text, "CH1" or "CH2".
      c.SetTrackColor(m_editedChannel.toStdString(), m_colour);
      break;
    case kLineWidth:
      if (!edited) break;
      m_lineWidth = value;
      c.SetTrackLineWidth(m_editedChannel.toStdString(), m_lineWidth);
      break;
    case kDuty:
      if (!edited) break;
      // Kept in percent; ApplyWave divides it by 100.
      m_duty = value;
      ApplyWave();
      break;
    case kPhase:
      if (!edited) break;
      m_phase = value;
      ApplyWave();
      break;
    case kSampleRate: {
      const uint32_t rate = RateOfText(row->GetValue().toString());
      // Example: at 96000, choosing "8K" while a wave plays at 5000 Hz shows the message and the
      // row returns to "96000". Choosing the rate already set skips the check.
      if (rate != c.SampleRate() && rate != 0 && !RateFitsFrequencies(rate)) {
        ShowMessageBox("频率应小于采样率的1/2！");
        row->SetValue(QVariant(QString::asprintf("%ld", static_cast<long>(c.SampleRate()))));
        break;
      }
      // An unknown text (rate 0), or a refusal by the centre, puts the row back to the current
      // rate.
      if (rate == 0 || !c.SetSampleRate(rate))  // refused while a channel plays (the row is greyed then)
        row->SetValue(QVariant(QString::asprintf("%ld", static_cast<long>(c.SampleRate()))));
      break;
    }
    case kOutputMix: {
      if (!edited) break;
      const int code = static_cast<int>(MixTexts().indexOf(row->GetValue().toString()));
      // indexOf gives -1 for a text that is not in the list.
      if (code < 0) break;
      m_mixMode = code;
      c.SetMixMode(edited, static_cast<OutputMixMode>(code));
      // Only the edited channel is flagged here.
      c.Output().MarkChanged(edited);
      break;
    }
    case kAttenuation:
      if (!edited) break;
      m_attenuation = value;
      ApplyWave();
      break;
    case kOffset:
      // The offset is stored even with no channel edited, but goes to the synthesiser only for CH1
      // or CH2, and not through ApplyWave.
      m_offset = value;
      if (edited) c.SetDcOffset(edited, m_offset);
      break;
    case kCalibrationReal:
      // Keeps the current sample value and changes only the millivolt side. On refusal the row
      // shows the centre's value again.
      if (!c.SetCalibration(c.CalibrationSample(), value)) row->SetValue(QVariant(c.CalibrationReal()));
      // The peak row is reloaded so that it shows the peak under the new ratio.
      LoadChannel();
      break;
    default:
      break;
  }
  UpdateVisibility();
  return 0;
}

void CHsfShKProperty::ApplyWave() {
  if (!m_centre) return;
  const int edited = EditedNumber();
  if (!edited) return;
  HsfMngCenter& c = *m_centre;
  // A composite channel is edited in the synthesis dialog, run modally over the output for this
  // channel, and the grid's values are not applied.
  if (EditedCode() == kComposite) {
    ShkHechengWaveDlg dlg(&c.Output(), edited, m_grid);
    Dialogs()->RunModal(&dlg);
    return;
  }
  // A channel that is not playing keeps its wave. StartChannelFromGrid replaces it with the grid's
  // values when its box is checked.
  if (!c.IsPlaying(edited)) return;
  // Only the first wave is modified, and the phase is not passed on.
  const int32_t id = c.Synth(edited).GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  c.ModifyWave(edited, id, EditedCode(), m_peak, static_cast<uint32_t>(m_frequency), m_attenuation, m_duty / 100.0);
  c.Output().MarkChanged(1);
  c.Output().MarkChanged(2);
}

void CHsfShKProperty::StartChannelFromGrid(int channel) {
  // Callers check m_centre first, so it is not tested here.
  HsfMngCenter& c = *m_centre;
  const int code = ChannelCode(channel);
  // A non-composite channel is reduced to a single wave built from the grid; a composite channel
  // keeps its synthesised set.
  if (code != kComposite) {
    WaveSpec w;
    w.kind = code;
    w.peak = m_peak;
    w.frequency = static_cast<uint32_t>(m_frequency);
    w.phase = m_phase;
    w.attenuation = m_attenuation;
    w.duty = m_duty / 100.0;
    c.ReplaceWaves(channel, {w});
  }
  c.StartChannel(channel);  // a failure has shown its message; the box stays checked
}

LRESULT CHsfShKProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  // wParam is the row's data id and lParam the box.
  auto* box = reinterpret_cast<CCheckBoxProp*>(lParam);
  if (!box || !m_centre) return 0;
  HsfMngCenter& c = *m_centre;
  const int id = static_cast<int>(wParam);
  // If the generator view is not active, the click is undone and nothing else runs, not even
  // LoadChannel.
  if (m_viewActive && !m_viewActive()) {
    // Nothing acts: the box returns to what the output does.
    box->SetChecked(!box->IsChecked());
    box->Redraw();
    return 0;
  }
  switch (id) {
    case kCh1:
    case kCh2: {
      const int ch = id == kCh1 ? 1 : 2;
      if (box->IsChecked()) StartChannelFromGrid(ch);
      else c.StopChannel(ch);
      break;
    }
    case kCalibrationOn:
      // Unchecking turns calibration off without touching the stored values.
      if (!box->IsChecked()) {
        c.EnableCalibration(false);
      } else if (EditedCode() == kComposite) {
        ShowMessageBox("“合成波形”不能校准！");
        box->SetChecked(false);
      } else {
        // The sample is the peak row's current value, or m_peak if the row is missing, raised to
        // the other channel's peak while both play.
        const int32_t sample =
            CalibrationSampleValue(c, EditedNumber(), Row(kPeak) ? Row(kPeak)->GetValue().toInt() : m_peak);
        if (!c.SetCalibration(sample, c.CalibrationReal())) {
          box->SetChecked(false);  // a peak of 0 cannot calibrate
        } else {
          c.EnableCalibration(true);
          // Both calibration rows are refreshed from the values the centre accepted.
          if (auto* r = Row(kCalibrationSample)) r->SetValue(QVariant(c.CalibrationSample()));
          if (auto* r = Row(kCalibrationReal)) r->SetValue(QVariant(c.CalibrationReal()));
        }
      }
      // Runs in every calibration branch, because the peak bound depends on whether calibration is
      // on.
      SetPeakRange();
      break;
    default:
      break;
  }
  // LoadChannel converts the channel's peak again under the calibration now in force.
  LoadChannel();
  UpdateVisibility();
  return 0;
}

LRESULT CHsfShKProperty::OnComboSelect(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  // Only the waveform combo with an edited channel acts. Index+1 becomes the code, so choosing
  // "合成" (index 6) sets kComposite and ApplyWave opens the dialog.
  if (row && row->GetData() == kWave && EditedNumber() != 0) {
    const int index = static_cast<int>(WaveTexts().indexOf(row->GetValue().toString()));
    if (index >= 0) {
      EditedCode() = index + 1;
      ApplyWave();
    }
  }
  UpdateVisibility();
  return 0;
}

bool CHsfShKProperty::CanClose() {
  // Refuses to close while either channel plays.
  if (m_centre && (m_centre->IsPlaying(1) || m_centre->IsPlaying(2))) {
    ShowMessageBox("请先关闭声卡！");
    return false;
  }
  return true;
}

void CHsfShKProperty::LoadChannel() {
  const int edited = EditedNumber();
  if (!edited || !m_centre || !m_grid) return;
  HsfMngCenter& c = *m_centre;
  CBasicCreatWave& synth = c.Synth(edited);
  WaveKind kind = 0;
  int32_t peak = 0, attenuation = 0;
  uint32_t frequency = 0;
  double duty = 0;
  // A negative id means the channel has no wave. The set's values are then kept, and only the
  // colour, width and mix are loaded.
  const int32_t first = synth.GetFirstWave(&kind, &peak, &frequency, nullptr, &attenuation, nullptr, &duty);
  if (first >= 0) {
    EditedCode() = kind;
    // The synthesiser holds counts; the rows show display units.
    m_peak = c.CountsToPeak(peak);
    // The frequency is capped at INT_MAX so the cast to int cannot wrap.
    m_frequency = static_cast<int>(std::min<uint32_t>(frequency, INT_MAX));
    m_attenuation = attenuation;
    // Converts the fraction to a rounded percent: 0.333 becomes 33.8, which truncates to 33.
    m_duty = static_cast<int>(duty * 100.0 + 0.5);
    // Any wave after the first marks the channel as composite.
    if (synth.GetNextWave(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) > 0) EditedCode() = kComposite;
  }
  const std::string track = m_editedChannel.toStdString();
  m_colour = static_cast<COLORREF>(c.Tracks().GetTrackColor(track));
  m_lineWidth = c.Tracks().GetTrackLineWidth(track);
  m_mixMode = static_cast<int>(c.GetMixMode(edited));
  auto set = [this](int id, const QVariant& v) {
    if (PropertyGridProperty* r = Row(id)) r->SetValue(v);
  };
  set(kChannelSelect, m_editedChannel);
  // The clamp keeps the text index valid: a code of 0 shows the first text, and a code above 7
  // shows "合成".
  const int code = std::clamp(EditedCode(), 1, kComposite);
  set(kWave, WaveTexts().at(code - 1));
  // The bound is set before the peak value so that the new value fits the calibrated range.
  SetPeakRange();
  set(kPeak, m_peak);
  set(kFrequency, m_frequency);
  if (auto* colour = dynamic_cast<PropertyGridColorProperty*>(Row(kColour))) colour->SetColor(QColorFromColorRef(m_colour));
  set(kLineWidth, m_lineWidth);
  set(kDuty, m_duty);
  set(kAttenuation, m_attenuation);
  // A mode outside the text list leaves the row as it is.
  if (m_mixMode >= 0 && m_mixMode < MixTexts().size()) set(kOutputMix, MixTexts().at(m_mixMode));
  RedrawGrid(m_grid);
}

void CHsfShKProperty::UpdateVisibility() {
  if (!m_grid || !m_centre) return;
  const bool composite = EditedCode() == kComposite;
  const bool playing = m_centre->IsPlaying(1) || m_centre->IsPlaying(2);
  const bool both = m_centre->IsPlaying(1) && m_centre->IsPlaying(2);
  for (int id : {kPeak, kFrequency, kPhase, kAttenuation})
    if (auto* r = Row(id)) r->Show(!composite, false);
  // The duty row appears only for the rectangle code.
  if (auto* r = Row(kDuty)) r->Show(EditedCode() == wavekind::Rectangle, false);
  for (int id : {kSampleRate, kBits})
    if (auto* r = Row(id)) r->Enable(!playing);
  if (auto* r = Row(kOutputMix)) r->Show(both, false);
  if (auto* box = dynamic_cast<CCheckBoxProp*>(Row(kCalibrationOn)))
    for (int id : {kCalibrationSample, kCalibrationReal})
      if (auto* r = Row(id)) r->Enable(!box->IsChecked());
  m_grid->AdjustLayout();
  RedrawGrid(m_grid);
}
