#include "scope/CYsWaveDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "acquisition/CYanshiWave.h"
#include "acquisition/ParseDecimal.h"
#include "app/CClrListCtrl.h"
#include "platform/MessageBox.h"

const char* const CYsWaveDialog::kKindNames[6] = {"正弦波", "三角波", "矩形波", "上锯齿波", "下锯齿波", "白噪声"};
const char* const CYsWaveDialog::kKindChoices[6] = {"正弦波", "三角波", "矩形波", "上锯齿", "下锯齿", "白噪声"};
const char* const CYsWaveDialog::kModeNames[3] = {"相加", "相减", "相乘"};

namespace {
const char* const kColumns[6] = {"波形", "频率(Hz)", "峰值", "相位差", "衰减(dB)", "合成方式"};
const char* const kFundamental = "基调";

QString Utf8(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CYsWaveDialog::CYsWaveDialog(CYanshiWave* demo, int channel, QWidget* parent)
    : QDialog(parent), m_demo(demo), m_channel(channel == 2 ? 2 : 1) {
  setWindowTitle(Utf8("演示模式波形设置"));
  setProperty("id", kDialogId);

  auto tag = [](QWidget* w, int id) {
    w->setProperty("id", id);
    w->setObjectName(QStringLiteral("ctrl%1").arg(id));
  };
  m_kind = new QComboBox(this);
  for (const char* k : kKindChoices) m_kind->addItem(Utf8(k));
  tag(m_kind, IDC_KIND);
  m_frequencyEdit = new QLineEdit(this);
  m_frequencyEdit->setValidator(new QIntValidator(0, 999999999, m_frequencyEdit));
  tag(m_frequencyEdit, IDC_FREQUENCY);
  m_peakEdit = new QLineEdit(this);
  m_peakEdit->setValidator(new QIntValidator(m_peakEdit));
  tag(m_peakEdit, IDC_PEAK);
  m_phaseEdit = new QLineEdit(this);
  m_phaseEdit->setValidator(new QIntValidator(-180, 180, m_phaseEdit));
  tag(m_phaseEdit, IDC_PHASE);
  m_attenuationEdit = new QLineEdit(this);
  m_attenuationEdit->setValidator(new QIntValidator(m_attenuationEdit));
  tag(m_attenuationEdit, IDC_ATTENUATION);
  m_mode = new QComboBox(this);
  for (const char* m : kModeNames) m_mode->addItem(Utf8(m));
  tag(m_mode, IDC_MODE);
  auto* add = new QPushButton(Utf8("增加"), this);
  tag(add, IDC_ADD);
  auto* remove = new QPushButton(Utf8("移除"), this);
  tag(remove, IDC_REMOVE);
  m_list = new CClrListCtrl(this);
  tag(m_list, IDC_LIST);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Utf8("确定"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(Utf8("取消"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);  // Enter in an edit presses "确定"
  tag(ok, 1);
  tag(cancel, 2);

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
  line("相位差(基调)", m_phaseEdit, nullptr);
  line("衰减(dB)", m_attenuationEdit, nullptr);
  line("合成方式", m_mode, nullptr);
  auto* side = new QHBoxLayout;
  side->addStretch();
  side->addWidget(add);
  side->addWidget(remove);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(side);
  top->addWidget(m_list);
  top->addWidget(buttons);

  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_frequencyEdit, &QLineEdit::textEdited, this, [this] { OnFrequencyChange(); });

  OnInitDialog();
}

void CYsWaveDialog::OnInitDialog() {
  m_list->SetColouring(true);
  m_list->setColumnCount(6);
  QStringList headers;
  for (const char* c : kColumns) headers << Utf8(c);
  m_list->setHeaderLabels(headers);
  for (int c = 0; c < 6; ++c) {
    m_list->setColumnWidth(c, 60);
    m_list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  }
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setRootIsDecorated(false);
  FillList();
}

void CYsWaveDialog::ShowValues() {
  QSignalBlocker b1(m_kind), b2(m_mode), b3(m_frequencyEdit);
  m_kind->setCurrentIndex(m_kindIndex);
  m_frequencyEdit->setText(QString::number(m_frequency));
  m_peakEdit->setText(QString::number(m_peak));
  m_phaseEdit->setText(QString::number(m_phase));
  m_attenuationEdit->setText(QString::number(m_attenuation));
  m_mode->setCurrentIndex(m_modeIndex);
}

void CYsWaveDialog::ReadControls() {
  m_kindIndex = m_kind->currentIndex() < 0 ? 0 : m_kind->currentIndex();
  m_frequency = std::max<int32_t>(0, ParseDecimal(m_frequencyEdit->text().toStdString()));
  m_peak = ParseDecimal(m_peakEdit->text().toStdString());
  m_phase = ParseDecimal(m_phaseEdit->text().toStdString());
  m_attenuation = ParseDecimal(m_attenuationEdit->text().toStdString());
  m_modeIndex = m_mode->currentIndex() < 0 ? 0 : m_mode->currentIndex();
}

void CYsWaveDialog::AppendRow(int32_t kind, int64_t frequency, int32_t peak, int32_t phase, int32_t attenuation,
                              int32_t mode) {
  const bool first = m_list->topLevelItemCount() == 0;
  QStringList texts;
  // A kind or mode outside its table shows no text (and reads back as the
  // first kind / "相加").
  texts << (kind >= 1 && kind <= 6 ? Utf8(kKindNames[kind - 1]) : QString());
  texts << QString::number(frequency);
  texts << QString::number(peak);
  texts << (first ? Utf8(kFundamental) : QString::number(phase));
  texts << QString::number(attenuation);
  texts << (first || mode < 1 || mode > 3 ? QString() : Utf8(kModeNames[mode - 1]));
  QTreeWidgetItem* item = m_list->topLevelItem(m_list->AddRow(texts));
  for (int c = 0; item && c < 6; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  m_rowCount = m_list->topLevelItemCount();
}

void CYsWaveDialog::FillList() {
  m_list->clear();
  m_rowCount = 0;
  CBasicCreatWave& synth = m_demo->Synth(m_channel);
  WaveKind kind = 0;
  int32_t peak = 0, phase = 0, attenuation = 0;
  uint32_t frequency = 0;
  WaveCombineMode mode = 0;
  double duty = 0.5;
  for (int32_t id = synth.GetFirstWave(&kind, &peak, &frequency, &phase, &attenuation, &mode, &duty); id >= 0;
       id = synth.GetNextWave(id, &kind, &peak, &frequency, &phase, &attenuation, &mode)) {
    AppendRow(kind, frequency, peak, phase, attenuation, mode);
    m_kindIndex = kind >= 1 && kind <= 6 ? kind - 1 : 0;
    m_frequency = frequency;
    m_peak = peak;
    m_phase = phase;
    m_attenuation = attenuation;
    m_modeIndex = mode >= 1 && mode <= 3 ? mode - 1 : 0;
  }
  ShowValues();
}

void CYsWaveDialog::OnAdd() {
  ReadControls();
  AppendRow(m_kindIndex + 1, m_frequency, m_peak, m_phase, m_attenuation, m_modeIndex + 1);
}

void CYsWaveDialog::OnRemove() {
  QTreeWidgetItem* item = m_list->currentItem();
  if (!item || !item->isSelected()) return;
  delete item;
  m_rowCount = m_list->topLevelItemCount();
}

int32_t CYsWaveDialog::KindOfText(const QString& text) {
  for (int i = 0; i < 6; ++i)
    if (text.compare(Utf8(kKindNames[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 0;
}

int32_t CYsWaveDialog::ModeOfText(const QString& text) {
  for (int i = 0; i < 3; ++i)
    if (text.compare(Utf8(kModeNames[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 1;
}

void CYsWaveDialog::OnOK() {
  ReadControls();
  struct Row {
    int32_t kind, frequency, peak, phase, attenuation, mode;
  };
  std::vector<Row> rows;
  for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = m_list->topLevelItem(r);
    Row row;
    row.kind = KindOfText(item->text(0));
    row.frequency = std::max<int32_t>(0, ParseDecimal(item->text(1).toStdString()));
    row.peak = ParseDecimal(item->text(2).toStdString());
    row.phase = item->text(3) == Utf8(kFundamental) ? 0 : ParseDecimal(item->text(3).toStdString());
    row.attenuation = ParseDecimal(item->text(4).toStdString());
    row.mode = ModeOfText(item->text(5));
    rows.push_back(row);
  }
  m_demo->EditSynth(m_channel, [&rows](CBasicCreatWave& synth) {
    synth.Clear();
    for (const Row& r : rows)
      synth.AddWave(r.kind, r.peak, static_cast<uint32_t>(r.frequency), r.phase, r.attenuation, r.mode, 0.5);
  });
  accept();
}

void CYsWaveDialog::OnFrequencyChange() {
  const int64_t previous = m_frequency;
  ReadControls();
  const int64_t rate = m_demo->Synth(m_channel).GetSampleRate();
  // At or above half the sample rate the wave cannot be shown.
  if (2 * m_frequency >= rate) {
    ShowMessageBox("频率应小于采样率的1/2！", {}, mb::OK | mb::ICONWARNING, this);
    m_frequency = previous;
    QSignalBlocker block(m_frequencyEdit);
    m_frequencyEdit->setText(QString::number(m_frequency));
  }
}
