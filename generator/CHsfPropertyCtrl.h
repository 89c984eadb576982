#pragma once
// The generator's settings pane ("属性设置"): the source list ("声卡", the
// open USB devices with the generator function, or the placeholder
// "USB模块") and, for the sound card, the settings set CHsfShKProperty.

#include <functional>

#include "app/CAbsPropertyCtrl.h"

class HsfMngCenter;
class UsbDevMng;

class CHsfPropertyCtrl : public CAbsPropertyCtrl {
 public:
  // centre and devices: not owned; null takes the application's.
  explicit CHsfPropertyCtrl(HsfMngCenter* centre = nullptr, UsbDevMng* devices = nullptr, QWidget* parent = nullptr);

  // Whether the generator view is the active one (the channel switches act
  // only then). The default asks the main frame.
  void SetGeneratorViewActive(std::function<bool()> active) { m_viewActive = std::move(active); }

  void OnSourceDropDown() override;
  void OnSourceSelect() override;

 protected:
  int OnCreate() override;

 private:
  CAbstProperty* NewSoundCardSet();

  HsfMngCenter* m_centre;
  UsbDevMng* m_devices;
  std::function<bool()> m_viewActive;
};
