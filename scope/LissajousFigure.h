#pragma once
// What the Lissajous view computes, without a window: the measurements of
// CH1 and CH2 from the blocks the pipeline hands it, their read-out texts,
// the reduced frequency ratio, and the ideal figure x = A sin(a t),
// y = B sin(b t + phase difference) of that ratio, A and B the channels'
// peak-to-peak values. A new figure is due only when a complete pair (both
// channels of one block) brings a change.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/Lissajous.h"

// One channel's block as the view sees it.
struct LissajousInput {
  int32_t key = 0;  // 1 CH1, 2 CH2; other keys are ignored
  int32_t frameId = 0;
  int32_t frequency = 0;  // Hz
  double phase = 0;       // radians
  double minimum = 0, maximum = 0;
};

// "CH1: 频率 %d Hz  相位 %d° 峰峰值 %0.0f" (channel 1) or the same with "CH2:".
std::string LissajousChannelText(int32_t channel, int32_t frequency, double phaseRadians, double peakToPeak);

// "频率比: %d:%d   相位差:%d °".
std::string LissajousRatioText(int32_t a, int32_t b, double phaseDegrees);

// The ratio shown for the frequencies f1:f2: when either exceeds 100 both
// are divided by 10^(digits of the larger - significant digits). False when
// either frequency is (or becomes) 0: there is then nothing to draw.
bool ReduceLissajousRatio(int32_t f1, int32_t f2, int32_t significantDigits, int32_t* a, int32_t* b);

class LissajousFigure {
 public:
  // What a block asks of the view.
  struct Update {
    int32_t channel = 0;      // 1 or 2: the corner text to write; 0 for no text
    std::string channelText;  // top left (CH1) or top right (CH2)
    bool figure = false;      // a new figure is due, with what follows
    int32_t a = 0, b = 0;     // the reduced ratio
    double phaseDegrees = 0;  // CH2's phase minus CH1's
    std::string ratioText;    // top centre
    double peakToPeak1 = 0, peakToPeak2 = 0;
  };

  // Takes one channel's block (the view has checked that both channels are
  // on); significantDigits (1 or 2) of the frequency ratio.
  Update OnChannel(const LissajousInput& in, int32_t significantDigits);
  // Remembers the values of the figure just drawn.
  void MarkDrawn();
  // Every measured value back to 0 (both channels just came on).
  void ResetMeasured();
  // The next complete pair draws a figure even when nothing changed.
  void ForgetDrawn() { m_drawn.frequency1 = m_drawn.frequency2 = 0; }

  // The points of the figure of an update into pairs (x0, y0, x1, y1, ...):
  // LissajousPointCount(a, b) points on +-A, +-B, the last repeating the
  // first. Returns the count; 0 (pairs emptied) when there is no figure.
  static int64_t MakeFigure(const Update& u, std::vector<double>* pairs);

 private:
  struct Channel {
    int32_t frameId = 0, frequency = 0;
    double phase = 0, peakToPeak = 0;
  };
  struct Drawn {
    int32_t frequency1 = 0, frequency2 = 0;
    double phase1 = 0, phase2 = 0, peakToPeak1 = 0, peakToPeak2 = 0;
    bool operator==(const Drawn&) const = default;
  };
  Drawn Measured() const;

  Channel m_ch1, m_ch2;
  Drawn m_drawn;
};
