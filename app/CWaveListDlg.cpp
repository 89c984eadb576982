/*
 * Builds the shared wave-list dialog and moves wave values between three places: the input
 * controls, the members m_kindIndex through m_modeIndex, and the rows of the list. ReadControls
 * copies controls into members and ShowValues copies them back. AppendRow and FillFrom turn values
 * into row texts, and RowSpecs parses the row texts back into WaveSpec values. Kinds and modes are
 * 1-based in rows and specs but 0-based as combo indexes. Because AddOkCancel appends to m_top,
 * its buttons land below the body layout the constructor adds last.
 */
#include "app/CWaveListDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "acquisition/ParseDecimal.h"
#include "app/CClrListCtrl.h"
#include "platform/MessageBox.h"

const char* const CWaveListDlg::kKindNames[6] = {"正弦波", "三角波", "矩形波", "上锯齿波", "下锯齿波", "白噪声"};
// The combo texts differ from the row texts for kinds 4 and 5. Rows always carry kKindNames, and
// RowSpecs matches only those.
const char* const CWaveListDlg::kKindChoices[6] = {"正弦波", "三角波", "矩形波", "上锯齿", "下锯齿", "白噪声"};
const char* const CWaveListDlg::kModeNames[3] = {"相加", "相减", "相乘"};

namespace {
// The position of a text among names (without case), or -1.
int IndexOf(const char* const* names, int count, const QString& text) {
  // The first match wins, compared without case, so "正弦波" in a cell gives 0.
  for (int i = 0; i < count; ++i)
    if (text.compare(QString::fromUtf8(names[i]), Qt::CaseInsensitive) == 0) return i;
  return -1;
}
}  // namespace

void CWaveListDlg::Tag(QWidget* w, int id) {
  // The frequency edit, for example, gets id 1052 and the name "ctrl1052".
  w->setProperty("id", id);
  w->setObjectName(QStringLiteral("ctrl%1").arg(id));
}

CWaveListDlg::CWaveListDlg(const WaveListStyle& style, QWidget* parent) : CMagDialog(parent), m_style(style) {
  m_kind = new QComboBox(this);
  // Combo index i stands for kind i + 1.
  for (const char* k : kKindChoices) m_kind->addItem(Utf8(k));
  Tag(m_kind, IDC_KIND);
  m_frequencyEdit = new QLineEdit(this);
  Tag(m_frequencyEdit, IDC_FREQUENCY);
  m_peakEdit = new QLineEdit(this);
  Tag(m_peakEdit, IDC_PEAK);
  m_phaseEdit = new QLineEdit(this);
  Tag(m_phaseEdit, IDC_PHASE);
  m_attenuationEdit = new QLineEdit(this);
  Tag(m_attenuationEdit, IDC_ATTENUATION);
  m_mode = new QComboBox(this);
  for (const char* m : kModeNames) m_mode->addItem(Utf8(m));
  Tag(m_mode, IDC_MODE);
  m_addButton = new QPushButton(Utf8("增加"), this);
  Tag(m_addButton, IDC_ADD);
  m_removeButton = new QPushButton(Utf8("移除"), this);
  Tag(m_removeButton, IDC_REMOVE);
  m_list = new CClrListCtrl(this);
  Tag(m_list, IDC_LIST);

  auto* grid = new QGridLayout;
  int row = 0;
  auto line = [&](const char* label, QWidget* w, const char* unit) {
    grid->addWidget(new QLabel(Utf8(label), this), row, 0);
    grid->addWidget(w, row, 1);
    if (unit) grid->addWidget(new QLabel(Utf8(unit), this), row, 2);
    ++row;
  };
  line("波形", m_kind, nullptr);
  line("频率", m_frequencyEdit, "Hz");
  line("峰值", m_peakEdit, nullptr);
  // Only the phase label comes from the style; the other labels are fixed.
  line(m_style.phaseLabel, m_phaseEdit, nullptr);
  line("衰减(dB)", m_attenuationEdit, nullptr);
  line("合成方式", m_mode, nullptr);
  auto* side = new QHBoxLayout;
  side->addStretch();
  side->addWidget(m_addButton);
  side->addWidget(m_removeButton);
  m_top = new QVBoxLayout(this);
  m_top->addLayout(grid);
  m_top->addLayout(side);
  m_top->addWidget(m_list);
  // Added after the list, so a subclass's own controls sit between the list and any OK/Cancel row.
  m_body = new QVBoxLayout;
  m_top->addLayout(m_body);

  connect(m_addButton, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(m_removeButton, &QPushButton::clicked, this, [this] { OnRemove(); });
  // textEdited fires only on user typing, so the setText calls in ShowValues and RefuseFrequency
  // never reach OnFrequencyChange.
  connect(m_frequencyEdit, &QLineEdit::textEdited, this, [this] { OnFrequencyChange(); });
  SetUpList();
}

void CWaveListDlg::SetUpList() {
  m_list->SetColouring(true);
  m_list->setColumnCount(6);
  const QStringList headers{Utf8("波形"),   Utf8("频率(Hz)"), Utf8("峰值"), Utf8(m_style.phaseColumn),
                            Utf8("衰减(dB)"), Utf8("合成方式")};
  m_list->setHeaderLabels(headers);
  for (int c = 0; c < 6; ++c) {
    m_list->setColumnWidth(c, 60);
    m_list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  }
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setRootIsDecorated(false);
}

void CWaveListDlg::AddOkCancel() {
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Utf8("确定"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(Utf8("取消"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);  // Enter in an edit presses "确定"
  // Tagged like the input controls, as "ctrl1" and "ctrl2".
  Tag(ok, 1);
  Tag(cancel, 2);
  m_top->addWidget(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool CWaveListDlg::ReadInRange(QLineEdit* edit, int64_t min, int64_t max, int64_t* out) {
  const int64_t v = ParseDecimal(edit->text().toStdString());
  // With min 0 and max 100, the text "150" shows "Value must be between 0 and 100." and leaves
  // *out unwritten.
  if (v < min || v > max) {
    char message[96];
    std::snprintf(message, sizeof message, "Value must be between %lld and %lld.", static_cast<long long>(min),
                  static_cast<long long>(max));
    ShowMessageBox(message, {}, mb::OK | mb::ICONWARNING, this);
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  *out = v;
  return true;
}

void CWaveListDlg::ShowValues() {
  // Writing members back raises no change signals from the combos or the frequency edit.
  QSignalBlocker b1(m_kind), b2(m_mode), b3(m_frequencyEdit);
  m_kind->setCurrentIndex(m_kindIndex);
  m_frequencyEdit->setText(QString::number(m_frequency));
  m_peakEdit->setText(QString::number(m_peak));
  m_phaseEdit->setText(QString::number(m_phase));
  m_attenuationEdit->setText(QString::number(m_attenuation));
  m_mode->setCurrentIndex(m_modeIndex);
}

void CWaveListDlg::RefuseFrequency() {
  ShowMessageBox("频率应小于采样率的1/2！", {}, mb::OK | mb::ICONWARNING, this);
  QSignalBlocker block(m_frequencyEdit);
  m_frequencyEdit->setText(QString::number(m_frequency));
}

void CWaveListDlg::ReadControls() {
  // currentIndex is -1 when a combo has no choice; the clamp turns that into index 0.
  m_kindIndex = std::max(0, m_kind->currentIndex());
  // Only the frequency is clamped, to 0 and up; peak, phase and attenuation are taken as parsed.
  m_frequency = std::max<int32_t>(0, ParseDecimal(m_frequencyEdit->text().toStdString()));
  m_peak = ParseDecimal(m_peakEdit->text().toStdString());
  m_phase = ParseDecimal(m_phaseEdit->text().toStdString());
  m_attenuation = ParseDecimal(m_attenuationEdit->text().toStdString());
  m_modeIndex = std::max(0, m_mode->currentIndex());
}

bool CWaveListDlg::ReadControls(const WaveInputRanges& r) {
  int64_t frequency = 0, peak = 0, phase = 0, attenuation = 0;
  // The first edit outside its range stops the chain with its own message. The members are
  // assigned only after all four edits pass.
  if (!ReadInRange(m_frequencyEdit, 0, r.frequencyMax, &frequency) ||
      !ReadInRange(m_peakEdit, r.peakMin, r.peakMax, &peak) ||
      !ReadInRange(m_phaseEdit, r.phaseMin, r.phaseMax, &phase) ||
      !ReadInRange(m_attenuationEdit, r.attenuationMin, r.attenuationMax, &attenuation))
    return false;
  m_kindIndex = std::max(0, m_kind->currentIndex());
  m_frequency = frequency;
  m_peak = static_cast<int32_t>(peak);
  m_phase = static_cast<int32_t>(phase);
  m_attenuation = static_cast<int32_t>(attenuation);
  m_modeIndex = std::max(0, m_mode->currentIndex());
  return true;
}

void CWaveListDlg::AppendRow(int32_t kind, int64_t frequency, int32_t peak, int32_t phase, int32_t attenuation,
                             int32_t mode) {
  // Computed before the row is added, so the style's first-row rules apply only to the row that
  // becomes first.
  const bool first = m_list->topLevelItemCount() == 0;
  QStringList texts;
  // A kind or mode outside its table shows no text.
  texts << (kind >= 1 && kind <= 6 ? Utf8(kKindNames[kind - 1]) : QString());
  texts << QString::number(frequency);
  texts << QString::number(peak);
  // With firstPhaseText set, the first row's phase cell shows that text instead of the number.
  texts << (first && m_style.firstPhaseText ? Utf8(m_style.firstPhaseText) : QString::number(phase));
  texts << QString::number(attenuation);
  // The first row's mode cell stays empty unless firstRowMode is set. A later row with mode 2
  // shows "相减".
  texts << ((first && !m_style.firstRowMode) || mode < 1 || mode > 3 ? QString() : Utf8(kModeNames[mode - 1]));
  // AddRow's result is used as a row index; if no item is found there, the alignment step is
  // skipped.
  QTreeWidgetItem* item = m_list->topLevelItem(m_list->AddRow(texts));
  for (int c = 0; item && c < 6; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  // m_rowCount follows the list count after each add, remove and clear.
  m_rowCount = m_list->topLevelItemCount();
}

void CWaveListDlg::ClearRows() {
  m_list->clear();
  m_rowCount = 0;
}

void CWaveListDlg::FillFrom(CBasicCreatWave& synth, const std::function<int32_t(int32_t)>& shownPeak) {
  WaveKind kind = 0;
  int32_t peak = 0, phase = 0, attenuation = 0;
  uint32_t frequency = 0;
  WaveCombineMode mode = 0;
  // Ids come from GetFirstWave and then GetNextWave; a negative id ends the walk. Each pass
  // overwrites the members, so the last wave's values remain. The controls show them only once
  // ShowValues runs.
  for (int32_t id = synth.GetFirstWave(&kind, &peak, &frequency, &phase, &attenuation, &mode, nullptr); id >= 0;
       id = synth.GetNextWave(id, &kind, &peak, &frequency, &phase, &attenuation, &mode)) {
    const int32_t shown = shownPeak ? shownPeak(peak) : peak;
    AppendRow(kind, frequency, shown, phase, attenuation, mode);
    // A kind outside 1..6, or a mode outside 1..3, falls back to index 0.
    m_kindIndex = kind >= 1 && kind <= 6 ? kind - 1 : 0;
    m_frequency = frequency;
    m_peak = shown;
    m_phase = phase;
    m_attenuation = attenuation;
    m_modeIndex = mode >= 1 && mode <= 3 ? mode - 1 : 0;
  }
}

void CWaveListDlg::OnAdd() {
  // Unchecked read: a typed value outside the WaveInputRanges is still appended.
  ReadControls();
  AppendRow(m_kindIndex + 1, m_frequency, m_peak, m_phase, m_attenuation, m_modeIndex + 1);
}

void CWaveListDlg::OnRemove() {
  QTreeWidgetItem* item = m_list->currentItem();
  // Nothing happens unless the current row is also selected.
  if (!item || !item->isSelected()) return;
  delete item;
  m_rowCount = m_list->topLevelItemCount();
  // With firstRowAlwaysAdded set, the row that moves to the top loses its mode text. For example,
  // removing the first of rows A and B (B "相乘") leaves B first with an empty mode cell.
  if (FirstRowIsAdded() && m_rowCount > 0) m_list->topLevelItem(0)->setText(5, QString());
}

std::vector<WaveSpec> CWaveListDlg::RowSpecs() const {
  std::vector<WaveSpec> specs;
  for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = m_list->topLevelItem(r);
    WaveSpec w;
    // For example, "三角波" gives kind 2; any other text gives the style's unknownKind.
    const int kind = IndexOf(kKindNames, 6, item->text(0));
    w.kind = kind < 0 ? m_style.unknownKind : kind + 1;
    w.frequency = static_cast<uint32_t>(std::max<int32_t>(0, ParseDecimal(item->text(1).toStdString())));
    w.peak = ParseDecimal(item->text(2).toStdString());
    // Any row whose phase cell equals firstPhaseText reads back as phase 0, not only the first
    // row.
    const bool fundamental = m_style.firstPhaseText && item->text(3) == Utf8(m_style.firstPhaseText);
    w.phase = fundamental ? 0 : ParseDecimal(item->text(3).toStdString());
    w.attenuation = ParseDecimal(item->text(4).toStdString());
    // An empty or unknown mode text gives IndexOf -1, which the clamp turns into mode 1.
    w.mode = r == 0 && FirstRowIsAdded() ? wavecombine::Add : std::max(0, IndexOf(kModeNames, 3, item->text(5))) + 1;
    w.duty = 0.5;
    specs.push_back(w);
  }
  return specs;
}
