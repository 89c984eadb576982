#pragma once
// The record by which an oscilloscope view tells the analysis pane what it
// shows, sent (never posted) as WM_ANALYSIS_VIEW_STATE on the UI thread:
// wParam the sending view, lParam the record, valid only during the call.

#include <cstdint>

#include "framework/WinMessage.h"

class CBasicFilter;

// The kinds of view.
constexpr int32_t kViewKindWaveform = 1;
constexpr int32_t kViewKindLissajous = 2;
constexpr int32_t kViewKindAnalysis = 4;

struct AnalysisViewState {
  uint8_t active = 0;  // 1 the sender is active, 0 it is going away
  int32_t kind = 0;
  uint8_t ch1On = 0;
  uint8_t ch2On = 0;
  int32_t dataSource = 0;  // 0, a mask of CH1 = 1 and CH2 = 2, or a combined key
  int32_t digits = 2;      // Lissajous view
  uint8_t filterOn = 0;
  CBasicFilter* ch1Filter = nullptr;
  CBasicFilter* ch2Filter = nullptr;
  CBasicFilter* combinedFilter = nullptr;
  int32_t correlationLength = 0;
  int32_t analysisType = 0x10000004;
  int32_t window = 0;
  int32_t fftLength = 0;
  int32_t welchSegmentLength = 0;
  int32_t welchFftLength = 0;
};

// Every field to its initial value.
inline void InitAnalysisViewState(AnalysisViewState& s) { s = AnalysisViewState{}; }
