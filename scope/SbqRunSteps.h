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

  // Starts channel 1 or 2 of the source into the views after the steps
  // above. Nothing of a refused start stays on: the views' channel goes off
  // again and, when nothing acquires, the next start begins a new run.
  template <class Source>
  bool StartChannel(int channel, Source& source, SbqChufaCalCenter* trigger, const TriggerSettings& t,
                    SbqAcquisitionHost& views) {
    Begin(trigger, t, &views);
    channel == 1 ? views.EnableCh1() : views.EnableCh2();
    const bool ok = channel == 1 ? source.StartCh1() : source.StartCh2();
    if (!ok) ChannelOff(channel, source, views);
    return ok;
  }
  // Stops channel 1 or 2 of the source and switches it off in the views;
  // the run ends when no channel acquires any more.
  template <class Source>
  void StopChannel(int channel, Source& source, SbqAcquisitionHost& views) {
    channel == 1 ? source.StopCh1() : source.StopCh2();
    ChannelOff(channel, source, views);
  }
  bool IsStarted() const { return m_started; }

 private:
  template <class Source>
  void ChannelOff(int channel, const Source& source, SbqAcquisitionHost& views) {
    channel == 1 ? views.DisableCh1() : views.DisableCh2();
    if (!source.IsCh1On() && !source.IsCh2On()) End();
  }

  bool m_started = false;
  bool m_applied = false;  // the trigger choices are in the pipeline
  bool m_prepared = false;  // the views' channels were switched off
};
