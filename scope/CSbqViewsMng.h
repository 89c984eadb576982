#pragma once
// The opener of the oscilloscope's views and the channel switch of all of
// them. Its two flags say whether the acquisition side has CH1 and CH2 on,
// so that a newly opened view follows; a new view of a kind that is already
// open copies the state of the first one instead.
//
// "Every view" is: the templates in the order waveform, Lissajous,
// analysis; their documents in order; in each document its first
// oscilloscope view. Everything runs on the UI thread.

#include <vector>

class CSbqBasicView;
class CSbqBoxingView;
class CSbqFenxiView;
class CSbqLisaruView;
class CSbqMainFrm;

class CSbqViewsMng {
 public:
  explicit CSbqViewsMng(CSbqMainFrm* frame) : m_pFrame(frame) {}
  virtual ~CSbqViewsMng() = default;
  CSbqViewsMng(const CSbqViewsMng&) = delete;
  CSbqViewsMng& operator=(const CSbqViewsMng&) = delete;

  // Open a new view inside the frame and return it (null when it could not
  // be opened).
  CSbqBoxingView* OpenWaveformView();
  CSbqLisaruView* OpenLissajousView();
  CSbqFenxiView* OpenAnalysisView();

  // The first view of the kind, or null.
  CSbqBoxingView* FindWaveformView() const;
  CSbqLisaruView* FindLissajousView() const;
  CSbqFenxiView* FindAnalysisView() const;

  void EnableCh1();
  void EnableCh2();
  void DisableCh1();
  void DisableCh2();
  bool IsCh1On() const { return m_bCh1On; }
  bool IsCh2On() const { return m_bCh2On; }

  std::vector<CSbqBasicView*> AllViews() const;
  // Closes every document of the three templates (their views go with them).
  void CloseAllViews();

 private:
  CSbqMainFrm* m_pFrame;
  bool m_bCh1On = false;
  bool m_bCh2On = false;
};
