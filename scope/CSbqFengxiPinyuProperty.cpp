/*
 * Builds and handles the spectrum-view set. Attach adds the source group, then the analysis type,
 * window and length rows, then the shared filter rows. OnPropertyChanged turns each row's text
 * into a view setter call, using the tables here for types and windows and CStringToInt for the
 * list lengths. The two Welch lengths are checked against each other before either reaches the
 * view, and a refused value puts the row back to the view's current one.
 */
#include "scope/CSbqFengxiPinyuProperty.h"

#include <array>

#include "app/CStringToInt.h"
#include "dsp/SbqPinyuCalCenter.h"
#include "dsp/Spectrum.h"
#include "platform/MessageBox.h"
#include "scope/CSbqFenxiView.h"
#include "scope/SbqTextTable.h"

namespace {

struct TextValue {
  const char* text;
  int32_t value;
  bool needsPair;  // offered only with both channels on and data source 3
};
// In the order of the list.
constexpr std::array<TextValue, 11> kTypes = {{
    {"自相关", AnalysisAutoCorrelation, false},
    {"互相关", AnalysisCrossCorrelation, true},
    {"幅频", AnalysisAmplitude, false},
    {"对数幅频", AnalysisAmplitudeDb, false},
    {"相频", AnalysisPhase, false},
    {"幅频/相频", AnalysisAmplitudePhase, false},
    {"对数幅频/相频", AnalysisAmplitudeDbPhase, false},
    {"自功率谱", AnalysisAutoPower, false},
    {"对数自功率谱", AnalysisAutoPowerDb, false},
    {"互功率谱", AnalysisCrossPower, true},
    {"对数互功率谱", AnalysisCrossPowerDb, true},
}};
// Every window is offered; needsPair is false for all of them.
constexpr std::array<TextValue, 5> kWindows = {{{"矩形窗", WindowRectangle, false},
                                                {"三角窗", WindowTriangle, false},
                                                {"汉宁窗", WindowHanning, false},
                                                {"海明窗", WindowHamming, false},
                                                {"布莱克曼窗", WindowBlackman, false}}};

// Every power of two from 2^3 to 2^20.
void AddLengthOptions(PropertyGridProperty* row) {
  // Eighteen options: 8, 16 and so on up to 1048576.
  for (int n = 8; n <= (1 << 20); n *= 2) row->AddOption(QString::number(n));
}

}  // namespace

const char* const CSbqFengxiPinyuProperty::kWelchFftTooShort = "FFT的长度应该大于分段的长度！";
const char* const CSbqFengxiPinyuProperty::kSegmentTooLong = "分段的长度应该小于FFT的长度！";

QString CSbqFengxiPinyuProperty::TextOfType(int32_t type) { return TextOfValue(kTypes, type); }
std::optional<int32_t> CSbqFengxiPinyuProperty::TypeOfText(const QString& text) { return ValueOfText(kTypes, text); }
std::optional<int32_t> CSbqFengxiPinyuProperty::WindowOfText(const QString& text) { return ValueOfText(kWindows, text); }

CSbqFenxiView* CSbqFengxiPinyuProperty::View() const { return qobject_cast<CSbqFenxiView*>(m_view.data()); }

void CSbqFengxiPinyuProperty::Attach(CSbqBasicView* view, const AnalysisViewState* state) {
  m_view = view;
  if (!m_grid || !state) return;
  const AnalysisViewState& s = *state;
  BeginRows(s);

  auto* analysis = new PropertyGridProperty(QStringLiteral("相关/频域分析"));
  auto* typeGroup = new PropertyGridProperty(QStringLiteral("分析类型"));
  PropertyGridProperty* type = ListRow("分析类型", TextOfType(s.analysisType), "选择分析类型", kType);
  // Types marked needsPair are left out of the list unless both channels are on and the data
  // source is 3; the current type's text is kept even then.
  const bool pair = s.ch1On && s.ch2On && s.dataSource == 3;
  for (const TextValue& e : kTypes)
    if (!e.needsPair || pair) type->AddOption(QString::fromUtf8(e.text));
  typeGroup->AddSubItem(type);
  analysis->AddSubItem(typeGroup);

  auto* windowGroup = new PropertyGridProperty(QStringLiteral("加窗类型"));
  PropertyGridProperty* window = ListRow("窗类型", TextOfValue(kWindows, s.window), "选择加窗类型", kWindow);
  for (const TextValue& e : kWindows) window->AddOption(QString::fromUtf8(e.text));
  windowGroup->AddSubItem(window);
  analysis->AddSubItem(windowGroup);

  auto* precision = new PropertyGridProperty(QStringLiteral("计算精度"));
  PropertyGridProperty* fft = ListRow("FFT长度", QString::number(s.fftLength), "设置FFT的长度", kFftLength);
  AddLengthOptions(fft);
  precision->AddSubItem(fft);
  PropertyGridProperty* correlation =
      ListRow("自/互相关长度", QString::number(s.correlationLength),
              "设置自/互相关长度\n说明：我们采用快速相关算法来计算相关性，所以长度必须为2的整数次幂",
              kCorrelationLength);
  AddLengthOptions(correlation);
  precision->AddSubItem(correlation);
  // The segment length is a numeric row bounded by kMinSegment and kMaxSegment, not a list.
  precision->AddSubItem(NumberRow("自/互功率谱分段长度", s.welchSegmentLength,
                                  "自/互功率谱分段长度\n说明：我们采用Welch平均周期图谱方法", kWelchSegmentLength,
                                  kMinSegment, kMaxSegment));
  PropertyGridProperty* welch = ListRow("自/互功率谱FFT长度", QString::number(s.welchFftLength),
                                        "自/互功率谱FFT长度\n说明：我们采用Welch平均周期图谱方法", kWelchFftLength);
  AddLengthOptions(welch);
  precision->AddSubItem(welch);
  analysis->AddSubItem(precision);
  m_grid->AddProperty(analysis, false, false);

  // The filter group comes last, after the analysis group.
  AddFilterRows(s);
  EndRows();
}

LRESULT CSbqFengxiPinyuProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  CSbqFenxiView* view = View();
  // With no bound spectrum view, the change is dropped.
  if (!row || !view) return 0;
  const QString text = row->GetValue().toString();
  switch (static_cast<int>(row->GetData())) {
    case kSource:
      if (const std::optional<int32_t> source = SourceOfText(text)) view->SetDataSource(*source);
      break;
    case kType:
      if (const std::optional<int32_t> type = TypeOfText(text)) view->SetAnalysisType(*type);
      break;
    case kWindow:
      if (const std::optional<int32_t> window = WindowOfText(text)) view->SetWindow(*window);
      break;
    case kFftLength:
      // The text goes to the view as CStringToInt parses it, with no check here.
      view->SetFftLength(CStringToInt(text));
      break;
    case kCorrelationLength:
      view->SetCorrelationLength(CStringToInt(text));
      break;
    case kWelchFftLength: {
      const int32_t w = CStringToInt(text);
      // An FFT length shorter than the segment is refused and the row shows the view's length
      // again; an equal length is allowed. With segment 512, choosing FFT 256 shows the message
      // and puts the row back to the old FFT length.
      if (w < view->GetWelchSegmentLength()) {
        ShowMessageBox(kWelchFftTooShort);
        row->SetValue(QString::number(view->GetWelchFftLength()));
      } else {
        view->SetWelchLengths(w, view->GetWelchSegmentLength());
      }
      break;
    }
    case kWelchSegmentLength: {
      // The numeric row gives its value as a number, so toInt is used rather than CStringToInt.
      const int32_t s = row->GetValue().toInt();
      // A segment longer than the Welch FFT length is refused the same way. With FFT 1024,
      // entering segment 2048 shows the message and resets the row to the current segment.
      if (view->GetWelchFftLength() < s) {
        ShowMessageBox(kSegmentTooLong);
        row->SetValue(QVariant(view->GetWelchSegmentLength()));
      } else {
        view->SetWelchLengths(view->GetWelchFftLength(), s);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void CSbqFengxiPinyuProperty::ApplyFiltering(bool on) {
  if (CSbqFenxiView* view = View()) view->EnableFiltering(on);
}

void CSbqFengxiPinyuProperty::ApplyFilter(int which, std::shared_ptr<CBasicFilter> filter) {
  // which goes to the view unchanged: 1, 2 or 3.
  if (CSbqFenxiView* view = View()) view->SetFilter(which, std::move(filter));
}
