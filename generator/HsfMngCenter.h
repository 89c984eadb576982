#pragma once
// The generator's control centre: owned by the application object, created
// in start-up after the settings and data folders exist. (The output, the
// tracks and the data-file catalogue come with the generator's own work.)

class CHsfsqView;
class CMultiDocTemplate;

class HsfMngCenter {
 public:
  HsfMngCenter() = default;
  virtual ~HsfMngCenter() = default;

  // The first CHsfsqView over the template's documents becomes the view.
  bool FindView(CMultiDocTemplate* tmpl);
  CHsfsqView* GetView() const { return m_pView; }

 private:
  CHsfsqView* m_pView = nullptr;
};
