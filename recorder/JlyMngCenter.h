#pragma once
// The recorder's control centre: owned by the application object, created in
// start-up after the generator's. (Its sources, tracks, record files and the
// import worker come with the recorder's own work.)

class CJlyView;
class CMultiDocTemplate;

class JlyMngCenter {
 public:
  JlyMngCenter() = default;
  virtual ~JlyMngCenter() = default;

  // The first CJlyView over the template's documents becomes the view.
  bool FindView(CMultiDocTemplate* tmpl);
  CJlyView* GetView() const { return m_pView; }

 private:
  CJlyView* m_pView = nullptr;
};
