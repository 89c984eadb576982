#pragma once
// The steps of an acquisition run that the settings sets take alike: the
// first channel start hands the set's trigger choices to the pipeline once
// and switches every view's channels off once; when no channel acquires any
// more the run ends, and the next start begins a new one. UI thread only.

#include "dsp/SbqChufaCalCenter.h"
#include "scope/SbqAcquisitionHost.h"

class SbqRunSteps {
 public:
  // Before a channel starts: the steps the run has not taken yet.
  void Begin(SbqChufaCalCenter* trigger, const TriggerSettings& t, SbqAcquisitionHost* views) {
    m_started = true;
    if (!m_applied && trigger) {
      trigger->Set(t.mode, t.source, t.type, t.level, t.delay);
      m_applied = true;
    }
    if (!m_prepared && views) {
      views->DisableCh1();
      views->DisableCh2();
      m_prepared = true;
    }
  }
  void End() { m_started = m_applied = m_prepared = false; }
  bool IsStarted() const { return m_started; }

 private:
  bool m_started = false;
  bool m_applied = false;  // the trigger choices are in the pipeline
  bool m_prepared = false;  // the views' channels were switched off
};
