#pragma once
// The oscilloscope's filter-file pane ("滤波器"): the filter files (".fdd")
// of the filter folder in the tree, every one of them loaded into the
// frame's filter list, which thus always holds exactly the filters of the
// listed files (every reload empties it and loads them again; a view keeps
// the filter it uses alive by its own reference). A click on a file shows
// its design parameters in a read-only grid below the tree; a click on the
// root or the group, a double click and a right-click hide it.

#include "app/CDataFilePane.h"

class CBasicFilter;
class CSbqFilterMng;
class CSbqMainFrm;
class PropertyGridCtrl;
class PropertyGridProperty;

class CSbqFilterFileProperty : public CDataFilePane {
 public:
  enum Id {
    IDC_FOLDER = 32987,
    IDC_TREE = 32988,
    IDR_TOOLBAR = 488,
    ID_RELOAD = 32936,
    ID_DELETE_FILES = 32986,
    IDR_FILE_MENU = 487,
    IDC_PARAMETERS = 1,
  };
  // The data ids of the parameter rows.
  enum Row {
    kName = 1,
    kBandType = 2,
    kSampleRate = 3,
    kWindow = 4,
    kWindowLength = 5,
    kLowPass1 = 6,
    kLowPass3 = 7,
    kHighPass1 = 8,
    kHighPass3 = 9,
    kBandPass1 = 10,
    kBandPass2 = 11,
    kBandPass3 = 12,
    kBandPass4 = 13,
    kBandStop1 = 14,
    kBandStop2 = 15,
    kBandStop3 = 16,
    kBandStop4 = 17,
    kApproximation = 18,
    kIirOrder = 19,
    kTransform = 20,
  };

  // frame: the oscilloscope frame, owner of the filter list and of the
  // pane's messages (null: the application's); filters: the list (null: the
  // frame's); settings as for every data-file pane.
  explicit CSbqFilterFileProperty(CSbqMainFrm* frame = nullptr, CSbqFilterMng* filters = nullptr,
                                  CRegKeyClass* settings = nullptr, QWidget* parent = nullptr);

  // Empties the filter list and refills it and the tree from the folder.
  void FillTree() override;
  void AdjustLayout() override;
  // Fills the grid with the parameters of the listed filter of that path;
  // false (nothing changed) when the list has no filter of that path.
  bool ShowFilter(const QString& path);
  void HideParameters();
  bool ParametersShown() const { return m_parametersShown; }
  PropertyGridCtrl* Parameters() const { return m_grid; }
  // The row of a data id.
  PropertyGridProperty* ParameterRow(int dataId) const;

 protected:
  bool CreateMore() override;
  QString FileTip(const QString& path, const FileGroup& group) override;
  void OnTreeDoubleClick() override { HideParameters(); }
  void OnTreeRightClick() override { HideParameters(); }
  int ContextMenuFor(int selected, QTreeWidgetItem* first) const override;
  QWidget* MessageOwner() override;
  std::string MessageCaption() const override;

 private:
  void OnTreeClick(QTreeWidgetItem* item);

  CSbqMainFrm* m_frame;
  CSbqFilterMng* m_filters;
  PropertyGridCtrl* m_grid = nullptr;
  PropertyGridProperty* m_group = nullptr;
  bool m_parametersShown = false;
};
