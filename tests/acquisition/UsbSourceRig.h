#pragma once
// A ready USB device on a pseudo-terminal with the simulator's data half on
// the far end, and the expected samples of the simulated signals; shared by
// the USB source tests.

#include <cmath>
#include <memory>

#include "SinkRecorder.h"
#include "UsbDevHarness.h"
#include "UsbDevSimData.h"
#include "acquisition/BasicUsbWave.h"

struct SourceRig {
  SourceRig(devsim::Config c, devsim::DataConfig d) : config(c), sim(c), data(sim, pty.master, c, d), waves(d) {
    dev = std::make_unique<UsbDev>(&events, &DevEvents::Callback);
    dev->param.port = pty.number;
    dev->param.frameGap = kTestDataFrameGapMs;
    dev->SetWatchInterval(kTestWatchMs);
  }
  ~SourceRig() {
    data.Halt();
    dev.reset();
  }
  // Handshake (and the small device's queries) done.
  bool Ready() {
    if (!pty.ok() || !sim.Start(pty.master) || !dev->Open()) return false;
    dev->RestartHandshake();
    return WaitFor([&] {
      return dev->GetState() == UsbStateReady && (!config.small || dev->GetParamState() == UsbParamAllKnown);
    }, 8000);
  }
  // Commands the host sent with this code (byte 2 of a full device's, byte 1 of the small device's).
  size_t CountCommands(uint8_t code) {
    size_t n = 0;
    for (const auto& c : data.Commands()) n += (config.small ? c[1] : c[2]) == code;
    return n;
  }

  devsim::Config config;
  PtyPair pty;
  devsim::Simulator sim;
  devsim::DataDevice data;
  devsim::DataConfig waves;
  DevEvents events;
  std::unique_ptr<UsbDev> dev;
  SinkRecorder sink;
};

// What the sources make of the simulator's samples.
inline int32_t ExpectedScopeMv(const devsim::DataConfig& d, int ch, int64_t i, uint32_t rate, bool isSigned,
                               int32_t probe) {
  const int32_t raw = RawSample(devsim::SineByte(d.wave[ch], i, rate, isSigned), isSigned);
  return static_cast<int32_t>(std::trunc((raw * (d.scopeGain[ch] / 100000.0) - d.scopeOffset[ch] / 100000.0) * 1000.0)) *
         probe;
}
inline int32_t ExpectedRecorderMv(const devsim::DataConfig& d, int ch, int64_t i, uint32_t rate, bool isSigned) {
  const int32_t raw = RawSample(devsim::SineByte(d.wave[ch], i, rate, isSigned), isSigned);
  return static_cast<int32_t>(std::trunc(((raw * 1.024 / 255) - 0.512) / (d.recorderGain[ch] / 1000.0) * 1000.0));
}
