/*
 * Implements the dialog service switch: Dialogs() returns the installed service or a static
 * Qt-backed one, and SetDialogService swaps the installed pointer. The Qt service runs a
 * QFileDialog built from a request, borrows the caller's option widget for the run, and converts
 * the Windows-style filter. RecordingDialogService installs itself on construction, logs each
 * request, answers from its queues first in first out, and restores the previous service on
 * destruction.
 */
#include "framework/DialogService.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLayout>

namespace {

class QtDialogService : public DialogService {
 public:
  FileDialogResult GetFile(const FileDialogRequest& r) override {
    FileDialogResult out;
    QFileDialog dlg(r.parent, r.title, r.folder, QtDialogFilter(r.filter));
    dlg.setObjectName(QStringLiteral("fileDialog"));
    switch (r.kind) {
      case FileDialogRequest::Open: dlg.setFileMode(QFileDialog::ExistingFile); break;
      case FileDialogRequest::OpenMultiple: dlg.setFileMode(QFileDialog::ExistingFiles); break;
      case FileDialogRequest::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (!r.defaultExtension.isEmpty()) dlg.setDefaultSuffix(r.defaultExtension);
    if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
    QWidget* extraParent = nullptr;
    if (r.extra) {
      // Option widgets need the dialog's own widgets (not the desktop's).
      dlg.setOption(QFileDialog::DontUseNativeDialog, true);
      // The option widget is placed in the dialog only when the non-native dialog's layout is a
      // QGridLayout; otherwise it is not added.
      if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
        extraParent = r.extra->parentWidget();
        grid->addWidget(r.extra, grid->rowCount(), 0, 1, grid->columnCount());
      }
    }
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Checked against &dlg because the widget is reparented only when the grid branch ran.
    if (r.extra && r.extra->parentWidget() == &dlg) {
      // The caller owns the widgets: give them back before the dialog goes.
      r.extra->hide();
      r.extra->setParent(extraParent);
    }
    if (!ok) return out;
    out.accepted = true;
    out.paths = dlg.selectedFiles();
    const QStringList filters = dlg.nameFilters();
    // indexOf gives -1 when the selected filter is not found, and that is reported as index 0.
    out.filterIndex = std::max<int>(0, static_cast<int>(filters.indexOf(dlg.selectedNameFilter())));
    return out;
  }

  bool ChooseFolder(QWidget* parent, const QString& title, QString& folder) override {
    // An empty result means the user cancelled, and folder is left unchanged.
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    if (chosen.isEmpty()) return false;
    folder = chosen;
    return true;
  }

  int RunModal(QDialog* dialog) override { return dialog ? dialog->exec() : QDialog::Rejected; }
};

QtDialogService& QtService() {
  static QtDialogService service;
  return service;
}

DialogService*& Installed() {
  static DialogService* service = nullptr;
  return service;
}

}  // namespace

DialogService* Dialogs() {
  DialogService* s = Installed();
  return s ? s : &QtService();
}

DialogService* SetDialogService(DialogService* service) {
  DialogService* old = Installed();
  Installed() = service;
  return old;
}

QString QtDialogFilter(const QString& winFilter) {
  const QStringList parts = winFilter.split(QLatin1Char('|'));
  QStringList out;
  // Text and pattern come in pairs, and a trailing lone element is dropped: "Text|*.txt|" splits
  // into three parts and yields one entry, "Text (*.txt)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    const QString& pattern = parts[i + 1];
    if (text.isEmpty() && pattern.isEmpty()) continue;
    // A text that already names its pattern stays as it is.
    out << (text.contains(QLatin1Char('(')) ? text : QStringLiteral("%1 (%2)").arg(text, pattern));
  }
  return out.join(QStringLiteral(";;"));
}

// ---- RecordingDialogService

RecordingDialogService::RecordingDialogService() : m_previous(SetDialogService(this)) {}

// Restores the service that was installed when this one was built, so nested recorders must be
// destroyed in reverse order.
RecordingDialogService::~RecordingDialogService() { SetDialogService(m_previous); }

FileDialogResult RecordingDialogService::GetFile(const FileDialogRequest& request) {
  m_files.push_back(request);
  // An empty queue answers with a default result, which is not accepted.
  if (m_fileAnswers.empty()) return {};
  FileDialogResult r = m_fileAnswers.front();
  m_fileAnswers.pop_front();
  return r;
}

bool RecordingDialogService::ChooseFolder(QWidget*, const QString& title, QString& folder) {
  m_folderTitles.push_back(title);
  if (m_folderAnswers.empty()) return false;
  folder = m_folderAnswers.front();
  m_folderAnswers.pop_front();
  return true;
}

int RecordingDialogService::RunModal(QDialog* dialog) {
  QString name = dialog ? dialog->objectName() : QString();
  if (dialog && name.isEmpty()) name = QString::fromLatin1(dialog->metaObject()->className());
  m_modals.push_back(name);
  // A null dialog is still logged, with an empty name, but uses up no queued script.
  if (m_modalAnswers.empty() || !dialog) return QDialog::Rejected;
  ModalScript script = std::move(m_modalAnswers.front());
  m_modalAnswers.pop_front();
  // A script queued empty rejects the dialog yet still uses up its turn.
  return script ? script(dialog) : QDialog::Rejected;
}

void RecordingDialogService::QueueFile(const QString& path, int filterIndex) {
  QueueFiles(QStringList{path}, filterIndex);
}

void RecordingDialogService::QueueFiles(const QStringList& paths, int filterIndex) {
  FileDialogResult r;
  r.accepted = true;
  r.paths = paths;
  r.filterIndex = filterIndex;
  m_fileAnswers.push_back(r);
}

void RecordingDialogService::QueueFolder(const QString& folder) { m_folderAnswers.push_back(folder); }

void RecordingDialogService::QueueModal(ModalScript script) { m_modalAnswers.push_back(std::move(script)); }
