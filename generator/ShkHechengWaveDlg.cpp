#include "generator/ShkHechengWaveDlg.h"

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
#include <vector>

#include "acquisition/ParseDecimal.h"
#include "app/CClrListCtrl.h"
#include "generator/ShKCreatWave.h"
#include "platform/MessageBox.h"

const char* const ShkHechengWaveDlg::kKindNames[6] = {"正弦波", "三角波", "矩形波", "上锯齿波", "下锯齿波", "白噪声"};
const char* const ShkHechengWaveDlg::kKindChoices[6] = {"正弦波", "三角波", "矩形波", "上锯齿", "下锯齿", "白噪声"};
const char* const ShkHechengWaveDlg::kModeNames[3] = {"相加", "相减", "相乘"};

namespace {
const char* const kColumns[6] = {"波形", "频率(Hz)", "峰值", "初相位", "衰减(dB)", "合成方式"};

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The index of a text among names (without case), or fallback.
int IndexOf(const char* const* names, int count, const QString& text, int fallback) {
  for (int i = 0; i < count; ++i)
    if (text.compare(Utf8(names[i]), Qt::CaseInsensitive) == 0) return i;
  return fallback;
}

// The edit's decimal value within min..max; false, with the range message,
// outside it.
bool ReadInRange(QLineEdit* edit, int64_t min, int64_t max, int64_t* out, QWidget* owner) {
  const int64_t v = ParseDecimal(edit->text().toStdString());
  if (v < min || v > max) {
    char message[96];
    std::snprintf(message, sizeof message, "Value must be between %lld and %lld.", static_cast<long long>(min),
                  static_cast<long long>(max));
    ShowMessageBox(message, {}, mb::OK | mb::ICONWARNING, owner);
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  *out = v;
  return true;
}
}  // namespace

ShkHechengWaveDlg::ShkHechengWaveDlg(ShKCreatWave* output, int channel, QWidget* parent)
    : QDialog(parent), m_output(output), m_channel(channel == 2 ? 2 : 1) {
  setWindowTitle(Utf8("声卡合成波形设置"));
  setObjectName(QStringLiteral("ShkHechengWaveDlg"));
  setProperty("id", kDialogId);
  auto tag = [](QWidget* w, int id) {
    w->setProperty("id", id);
    w->setObjectName(QStringLiteral("ctrl%1").arg(id));
  };
  m_kind = new QComboBox(this);
  for (const char* k : kKindChoices) m_kind->addItem(Utf8(k));
  tag(m_kind, IDC_KIND);
  m_frequencyEdit = new QLineEdit(this);
  tag(m_frequencyEdit, IDC_FREQUENCY);
  m_peakEdit = new QLineEdit(this);
  tag(m_peakEdit, IDC_PEAK);
  m_phaseEdit = new QLineEdit(this);
  tag(m_phaseEdit, IDC_PHASE);
  m_attenuationEdit = new QLineEdit(this);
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
  ok->setDefault(true);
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
  line("初相位", m_phaseEdit, nullptr);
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

int32_t ShkHechengWaveDlg::MaxPeak() const {
  return m_output && m_output->IsCalibrationOn() ? m_output->CountsToPeak(32767) : 32767;
}

void ShkHechengWaveDlg::ShowValues() {
  QSignalBlocker b1(m_kind), b2(m_mode), b3(m_frequencyEdit);
  m_kind->setCurrentIndex(m_kindIndex);
  m_frequencyEdit->setText(QString::number(m_frequency));
  m_peakEdit->setText(QString::number(m_peak));
  m_phaseEdit->setText(QString::number(m_phase));
  m_attenuationEdit->setText(QString::number(m_attenuation));
  m_mode->setCurrentIndex(m_modeIndex);
}

bool ShkHechengWaveDlg::ReadControls() {
  int64_t frequency = 0, peak = 0, phase = 0, attenuation = 0;
  if (!ReadInRange(m_frequencyEdit, 0, 999999999, &frequency, this) ||
      !ReadInRange(m_peakEdit, 0, MaxPeak(), &peak, this) || !ReadInRange(m_phaseEdit, -180, 180, &phase, this) ||
      !ReadInRange(m_attenuationEdit, 0, 100, &attenuation, this))
    return false;
  m_kindIndex = std::max(0, m_kind->currentIndex());
  m_frequency = frequency;
  m_peak = static_cast<int32_t>(peak);
  m_phase = static_cast<int32_t>(phase);
  m_attenuation = static_cast<int32_t>(attenuation);
  m_modeIndex = std::max(0, m_mode->currentIndex());
  return true;
}

void ShkHechengWaveDlg::AppendRow(int32_t kind, int64_t frequency, int32_t peak, int32_t phase, int32_t attenuation,
                                  int32_t mode) {
  const bool first = m_list->topLevelItemCount() == 0;
  QStringList texts;
  texts << (kind >= 1 && kind <= 6 ? Utf8(kKindNames[kind - 1]) : QString());
  texts << QString::asprintf("%lld", static_cast<long long>(frequency));
  texts << QString::number(peak) << QString::number(phase) << QString::number(attenuation);
  texts << (first || mode < 1 || mode > 3 ? QString() : Utf8(kModeNames[mode - 1]));
  QTreeWidgetItem* item = m_list->topLevelItem(m_list->AddRow(texts));
  for (int c = 0; item && c < 6; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  m_rowCount = m_list->topLevelItemCount();
}

void ShkHechengWaveDlg::FillList() {
  m_list->clear();
  m_rowCount = 0;
  if (m_output) {
    CBasicCreatWave& synth = m_output->Synth(m_channel);
    WaveKind kind = 0;
    int32_t peak = 0, phase = 0, attenuation = 0;
    uint32_t frequency = 0;
    WaveCombineMode mode = 0;
    for (int32_t id = synth.GetFirstWave(&kind, &peak, &frequency, &phase, &attenuation, &mode, nullptr); id >= 0;
         id = synth.GetNextWave(id, &kind, &peak, &frequency, &phase, &attenuation, &mode)) {
      const int32_t shown = m_output->CountsToPeak(peak);
      AppendRow(kind, frequency, shown, phase, attenuation, mode);
      m_kindIndex = kind >= 1 && kind <= 6 ? kind - 1 : 0;
      m_frequency = frequency;
      m_peak = shown;
      m_phase = phase;
      m_attenuation = attenuation;
      m_modeIndex = mode >= 1 && mode <= 3 ? mode - 1 : 0;
    }
  }
  ShowValues();
}

void ShkHechengWaveDlg::OnAdd() {
  if (!ReadControls()) return;
  AppendRow(m_kindIndex + 1, m_frequency, m_peak, m_phase, m_attenuation, m_modeIndex + 1);
}

void ShkHechengWaveDlg::OnRemove() {
  QTreeWidgetItem* item = m_list->currentItem();
  if (!item || !item->isSelected()) return;
  delete item;
  m_rowCount = m_list->topLevelItemCount();
}

void ShkHechengWaveDlg::OnOK() {
  if (!ReadControls() || !m_output) return;
  std::vector<WaveSpec> specs;
  for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = m_list->topLevelItem(r);
    WaveSpec w;
    w.kind = IndexOf(kKindNames, 6, item->text(0), 0) + 1;
    w.frequency = static_cast<uint32_t>(std::max<int32_t>(0, ParseDecimal(item->text(1).toStdString())));
    w.peak = ParseDecimal(item->text(2).toStdString());
    w.phase = ParseDecimal(item->text(3).toStdString());
    w.attenuation = ParseDecimal(item->text(4).toStdString());
    w.mode = IndexOf(kModeNames, 3, item->text(5), 0) + 1;
    w.duty = 0.5;
    specs.push_back(w);
  }
  m_output->ReplaceWaves(m_channel, std::move(specs));  // peaks converted to counts there
  accept();
}

void ShkHechengWaveDlg::OnFrequencyChange() {
  const int64_t previous = m_frequency;
  const int64_t typed = ParseDecimal(m_frequencyEdit->text().toStdString());
  const int64_t rate = m_output ? m_output->SampleRate() : 0;
  if (rate < 2 * typed) {
    ShowMessageBox("频率应小于采样率的1/2！", {}, mb::OK | mb::ICONWARNING, this);
    m_frequency = previous;
    QSignalBlocker block(m_frequencyEdit);
    m_frequencyEdit->setText(QString::number(m_frequency));
    return;
  }
  m_frequency = typed;
}
