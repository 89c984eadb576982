/*
 * Adapts the oscilloscope main frame to the SbqAcquisitionHost interface, so the acquisition pane
 * reaches the frame's sources, trigger and interpolation centres, views manager, record manager
 * and USB source only through this interface. NewAcquisitionPane wraps a new adapter in a
 * unique_ptr and passes it to a new CSbqPropertyCtrl, so the pane owns the adapter, while the
 * adapter only borrows the frame pointer. Every call goes through that pointer, so the frame must
 * stay alive for as long as the pane does.
 */
#include "scope/SbqFrameHost.h"

#include <memory>

#include "app/CVelmApp.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqPropertyCtrl.h"
#include "scope/SbqAcquisitionHost.h"

namespace {

class SbqFrameHost : public SbqAcquisitionHost {
 public:
  explicit SbqFrameHost(CSbqMainFrm* frame) : m_frame(frame) {}

  CWaveIn* SoundCard() override { return &m_frame->m_waveIn; }
  CYanshiWave* Demo() override { return &m_frame->m_yanshiWave; }
  CSbqComCapWave* SerialCapture() override { return &m_frame->m_comCapWave; }
  SbqChufaCalCenter* Trigger() override { return &m_frame->m_calCenterMng.GetTrigger(); }
  SbqNeichaCalCenter* Interpolation() override { return &m_frame->m_calCenterMng.GetInterpolation(); }
  void EnableCh1() override { m_frame->m_viewsMng.EnableCh1(); }
  void EnableCh2() override { m_frame->m_viewsMng.EnableCh2(); }
  void DisableCh1() override { m_frame->m_viewsMng.DisableCh1(); }
  void DisableCh2() override { m_frame->m_viewsMng.DisableCh2(); }
  // Rate and channel count are written into the record manager before its StartGrab runs, so they
  // are already set when the grab begins.
  void StartGrab(int32_t rate, int32_t channels, bool ch1, bool ch2, int32_t frames) override {
    m_frame->m_recordMng.m_nSampleRate = rate;
    m_frame->m_recordMng.m_nChannelCount = channels;
    m_frame->m_recordMng.StartGrab(ch1, ch2, frames);
  }
  void CancelGrab() override { m_frame->m_recordMng.CancelGrab(); }
  void SelectUsbDevice(const std::string& name) override { m_frame->SelectUsbDevice(name); }
  bool HasUsbSource() override { return m_frame->m_pUsbWave != nullptr; }
  // With no USB source the name is an empty string, not a call through a null pointer.
  std::string UsbSourceDeviceName() override {
    return m_frame->m_pUsbWave ? m_frame->m_pUsbWave->GetDeviceName() : std::string();
  }
  BasicUsbWave* UsbSource() override { return m_frame->m_pUsbWave.get(); }
  // Null when there is no application object. OscilloscopeDeviceNames passes that null on
  // unchanged.
  UsbDevMng* UsbDevices() override {
    CVelmApp* app = VelmApp();
    return app ? &app->m_usbDevMng : nullptr;
  }
  std::vector<std::string> OscilloscopeDeviceNames() override {
    return CSbqPropertyCtrl::OscilloscopeDevices(UsbDevices());
  }

 private:
  CSbqMainFrm* m_frame;
};

}  // namespace

CSbqPropertyCtrl* NewAcquisitionPane(CSbqMainFrm* frame) {
  return new CSbqPropertyCtrl(std::make_unique<SbqFrameHost>(frame));
}
