#pragma once
// What the acquisition pane and its settings sets use of the oscilloscope
// frame: the sources, the pipeline's trigger settings, the views' channel
// switches, the frame grab, the USB source and the device manager. The frame
// gives the pane one of these at creation (the pane hands it to every set it
// creates); tests give their own. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

class BasicUsbWave;
class CSbqComCapWave;
class CWaveIn;
class CYanshiWave;
class SbqChufaCalCenter;
class SbqNeichaCalCenter;
class UsbDevMng;

class SbqAcquisitionHost {
 public:
  virtual ~SbqAcquisitionHost() = default;

  virtual CWaveIn* SoundCard() = 0;
  virtual CYanshiWave* Demo() = 0;
  // The serial capture source (null where the host has none).
  virtual CSbqComCapWave* SerialCapture() { return nullptr; }
  virtual SbqChufaCalCenter* Trigger() = 0;
  // The pipeline's interpolation stage (null when there is none).
  virtual SbqNeichaCalCenter* Interpolation() { return nullptr; }

  // The views manager's channel switches: every oscilloscope view at once.
  virtual void EnableCh1() = 0;
  virtual void EnableCh2() = 0;
  virtual void DisableCh1() = 0;
  virtual void DisableCh2() = 0;

  // The frame grab: the next frames blocks carrying the chosen channels, at
  // that rate and channel count. The grab manager ends it with
  // WM_DATA_FILE_SAVED to the pane; CancelGrab ends it at once.
  virtual void StartGrab(int32_t sampleRate, int32_t channelCount, bool ch1, bool ch2, int32_t frames) = 0;
  virtual void CancelGrab() = 0;

  // The frame's USB source: replaced by one for the named device (an empty
  // name deletes it); the name of the device it is bound to ("" when there is
  // no USB source).
  virtual void SelectUsbDevice(const std::string& displayName) = 0;
  virtual bool HasUsbSource() = 0;
  virtual std::string UsbSourceDeviceName() = 0;
  // The frame's USB source itself (null when there is none); it lives until
  // the next SelectUsbDevice.
  virtual BasicUsbWave* UsbSource() { return nullptr; }

  // The application's USB device manager (null when there is none), and the
  // display names of its devices that can act as an oscilloscope.
  virtual UsbDevMng* UsbDevices() = 0;
  virtual std::vector<std::string> OscilloscopeDeviceNames() = 0;
};
