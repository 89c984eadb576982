/*
 * Binds the generic data-file pane to the oscilloscope. The base pane receives this pane's control
 * ids and the oscilloscope's data-folder setting. The hooks look up the oscilloscope frame on
 * demand, so an import goes to the frame's text-file playback and message boxes are owned by the
 * frame.
 */
#include "scope/CSbqFileProperty.h"

#include "app/CVelmApp.h"
#include "app/SettingDefaults.h"
#include "platform/MessageBox.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqRecordWave.h"

CSbqFileProperty::CSbqFileProperty(CSbqMainFrm* frame, CRegKeyClass* settings, QWidget* parent)
    : CDataFilePane({IDC_FOLDER, IDC_TREE, IDR_TOOLBAR, setting::SbqDir, ID_RELOAD, ID_OPEN_FILE, ID_IMPORT,
                     ID_DELETE_FILES, IDR_FILE_MENU, IDR_FILES_MENU},
                    settings, parent),
      m_frame(frame) {}

// The frame is looked up at each call rather than stored, so a pane built before the application's
// frame exists still finds it later. It is null when neither frame is available, and then an
// import does nothing.
CSbqMainFrm* CSbqFileProperty::Frame() const {
  if (m_frame) return m_frame;
  CVelmApp* app = VelmApp();
  return app ? app->m_pSbqMainFrm : nullptr;
}

void CSbqFileProperty::FillTree() { FillFolderTree({{QStringLiteral("txt文件"), QStringLiteral("txt")}}); }

void CSbqFileProperty::ImportFile(const QString& path) {
  if (CSbqMainFrm* frame = Frame()) frame->PlayTxtFile(path.toStdString());
}

void CSbqFileProperty::ShowOpenFailure(const QString& path) {
  ShowMessageBox(path.toStdString(), CSbqRecordWave::kOpenFailedCaption, mb::OK, MessageOwner());
}

QWidget* CSbqFileProperty::MessageOwner() {
  CSbqMainFrm* frame = Frame();
  return frame ? static_cast<QWidget*>(frame) : this;
}

std::string CSbqFileProperty::MessageCaption() const { return CSbqMainFrm::kCaption; }
