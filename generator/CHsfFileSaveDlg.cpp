/*
 * Save dialogs for the generator's WAV and MIF exports. Each one builds an options widget of combo
 * boxes, and DoModal passes that widget through AskSavePath as the extra area of a save-file
 * request. The chosen indices are copied into the dialog's fields only when a path comes back, so
 * a cancelled dialog keeps its earlier values.
 */
#include "generator/CHsfFileSaveDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include "framework/DialogService.h"

namespace {
QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The id is stored both as the "id" property and in the object name; for example, id 12 gives
// "ctrl12". selected sets the starting index.
QComboBox* NewCombo(QWidget* parent, int id, std::initializer_list<const char*> items, int selected) {
  auto* c = new QComboBox(parent);
  for (const char* i : items) c->addItem(Utf8(i));
  c->setCurrentIndex(selected);
  c->setProperty("id", id);
  c->setObjectName(QStringLiteral("ctrl%1").arg(id));
  return c;
}

const std::initializer_list<const char*> kRadixNames = {"二进制(BIN)", "八进制(OTC)", "十进制(DEC)",
                                                       "无符号十进制(UNS)", "十六进制(HEX)"};
}  // namespace

// Returns an empty string when the request is not accepted. The filter is taken as Latin-1 in its
// "|"-separated form.
QString AskSavePath(QWidget* owner, const QString& folder, const char* filter, QWidget* extra) {
  FileDialogRequest r;
  r.kind = FileDialogRequest::Save;
  r.parent = owner;
  r.title = Utf8("保存");
  r.filter = QString::fromLatin1(filter);
  r.folder = folder;
  r.extra = extra;
  const FileDialogResult answer = Dialogs()->GetFile(r);
  return answer.accepted ? answer.Path() : QString();
}

CHsfWavFileSaveDlg::CHsfWavFileSaveDlg(QWidget* owner) : m_owner(owner), m_options(new QWidget) {
  auto* form = new QFormLayout(m_options);
  m_channels = NewCombo(m_options, IDC_CHANNELS, {"单声道", "双声道"}, 0);
  form->addRow(Utf8("声道数"), m_channels);
  // Keeps m_channelIndex in step while the dialog is open; an index of -1 from a cleared combo
  // becomes 0.
  QObject::connect(m_channels, &QComboBox::currentIndexChanged, m_options,
                   [this](int i) { m_channelIndex = i < 0 ? 0 : i; });
}

// The options widget is created in the constructor and deleted only here.
CHsfWavFileSaveDlg::~CHsfWavFileSaveDlg() { delete m_options; }

QString CHsfWavFileSaveDlg::DoModal(const QString& folder) {
  const QString path = AskSavePath(m_owner, folder, "wav Files (*.wav)|*.wav|", m_options);
  // The index is re-read on acceptance and clamped so that -1 never reaches the caller.
  if (!path.isEmpty()) m_channelIndex = std::max(0, m_channels->currentIndex());
  return path;
}

CHsfMifFileSaveDlg::CHsfMifFileSaveDlg(bool unsignedData, QWidget* owner) : m_owner(owner), m_options(new QWidget) {
  // Both combos start at position 2 of kRadixNames, or 3 for unsigned data, and the fields match
  // them before any DoModal.
  const int start = unsignedData ? 3 : 2;
  auto* form = new QFormLayout(m_options);
  m_address = NewCombo(m_options, IDC_ADDRESS_RADIX, kRadixNames, start);
  m_data = NewCombo(m_options, IDC_DATA_RADIX, kRadixNames, start);
  form->addRow(Utf8("设置地址基值进制"), m_address);
  form->addRow(Utf8("设置数据基值进制"), m_data);
  m_addressRadix = m_dataRadix = start;
}

CHsfMifFileSaveDlg::~CHsfMifFileSaveDlg() { delete m_options; }

// On acceptance both radix indices are re-read and clamped at 0; on cancel they keep their
// previous values.
QString CHsfMifFileSaveDlg::DoModal(const QString& folder) {
  const QString path = AskSavePath(m_owner, folder, "mif Files (*.mif)|*.mif|", m_options);
  if (!path.isEmpty()) {
    m_addressRadix = std::max(0, m_address->currentIndex());
    m_dataRadix = std::max(0, m_data->currentIndex());
  }
  return path;
}
