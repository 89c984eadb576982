#pragma once
// The settings set of an acquisition source in the oscilloscope's acquisition
// pane: a CAbstProperty that also answers the pane's run and grab toolbar
// (pause, automatic rate detection, which channels acquire, the rate). Sets
// without these (the demo) are plain CAbstProperty sets: the pane's toolbar
// does nothing while one is current. UI thread only.

#include <cstdint>

#include "app/CAbstProperty.h"

class SbqAcquisitionHost;

class CSbqAbstProperty : public CAbstProperty {
 public:
  // Pauses a running acquisition or resumes a paused one: the new paused state.
  virtual bool TogglePause() = 0;
  virtual bool IsPaused() = 0;
  // Starts the source's automatic sample-rate detection.
  virtual void AutoDetect() = 0;
  virtual bool CanAutoDetect() = 0;
  virtual bool IsCh1On() = 0;
  virtual bool IsCh2On() = 0;
  // The source's current sample rate in Hz.
  virtual int32_t GetSampleRate() = 0;
  // 2 when both channels acquire, 1 when one does, 0 when none.
  virtual int32_t GetOpenChannelCount() { return (IsCh1On() ? 1 : 0) + (IsCh2On() ? 1 : 0); }

  // The frame the pane was created for (null when the pane has none).
  static SbqAcquisitionHost* HostOf(CAbsPropertyCtrl* pane);
};
