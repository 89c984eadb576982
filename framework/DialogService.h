#pragma once
// The one replaceable dialog service: file open and save dialogs (with
// option widgets of the caller's below the file list), folder choice and
// modal dialogs. Every dialog of the instruments goes through Dialogs();
// the running program uses the Qt dialogs, tests install a
// RecordingDialogService that records each request and answers from a
// script instead of blocking.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

struct FileDialogRequest {
  enum Kind { Open, OpenMultiple, Save };
  Kind kind = Open;
  QWidget* parent = nullptr;
  QString title;
  // A "text|pattern|text|pattern|" filter (patterns separated by ';').
  QString filter;
  QString defaultExtension;  // without the dot; empty adds none
  QString fileName;          // proposed name
  QString folder;            // starting folder; empty for the current one
  // Option widgets shown under the file list, owned by the caller; the
  // caller reads them after the dialog returns.
  QWidget* extra = nullptr;
};

struct FileDialogResult {
  bool accepted = false;
  QStringList paths;    // one path unless the request was OpenMultiple
  int filterIndex = 0;  // the chosen filter's position
  QString Path() const { return paths.isEmpty() ? QString() : paths.front(); }
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual FileDialogResult GetFile(const FileDialogRequest& request) = 0;
  // True, with folder set to the choice, on OK; folder is the start folder.
  virtual bool ChooseFolder(QWidget* parent, const QString& title, QString& folder) = 0;
  // Runs the dialog modally; its result (QDialog::Accepted / Rejected).
  virtual int RunModal(QDialog* dialog) = 0;
};

// The installed service (the Qt one when none is installed).
DialogService* Dialogs();
// Installs a service (not owned); returns the previous one. nullptr restores the Qt one.
DialogService* SetDialogService(DialogService* service);

// A "text|pattern|..." filter as a Qt dialog filter ("text (pattern);;...").
QString QtDialogFilter(const QString& winFilter);

// Records every request and answers from queues: file dialogs take the next
// queued result (cancelled when none), folder choices the next queued folder
// (cancelled when none), modal dialogs run the next queued script on the
// dialog and return its result (Rejected when none). Installs itself and
// restores the previous service when destroyed.
class RecordingDialogService : public DialogService {
 public:
  using ModalScript = std::function<int(QDialog*)>;

  RecordingDialogService();
  ~RecordingDialogService() override;

  FileDialogResult GetFile(const FileDialogRequest& request) override;
  bool ChooseFolder(QWidget* parent, const QString& title, QString& folder) override;
  int RunModal(QDialog* dialog) override;

  void QueueFile(const QString& path, int filterIndex = 0);
  void QueueFiles(const QStringList& paths, int filterIndex = 0);
  void QueueFolder(const QString& folder);
  void QueueModal(ModalScript script);

  const std::vector<FileDialogRequest>& FileRequests() const { return m_files; }
  const std::vector<QString>& FolderTitles() const { return m_folderTitles; }
  // Object names (else class names) of the dialogs run modally, in order.
  const std::vector<QString>& ModalDialogs() const { return m_modals; }

 private:
  std::vector<FileDialogRequest> m_files;
  std::vector<QString> m_folderTitles;
  std::vector<QString> m_modals;
  std::deque<FileDialogResult> m_fileAnswers;
  std::deque<QString> m_folderAnswers;
  std::deque<ModalScript> m_modalAnswers;
  DialogService* m_previous;
};
