#pragma once
// The spectrum and correlation stage of the calculation pipeline. Each
// computation (PinyuInfo) subscribes to the filter stage for one channel, or
// for CH1 and CH2 (the cross types, key 3), computes on every delivered block
// and hands the result to its consumers, the analysis views, on the
// calculation thread. One computation serves every consumer that asks for the
// same channel, filter, family, dB scaling, window and lengths. The manager
// lock guards the stage.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/SbqFilterCalCenter.h"
#include "dsp/Spectrum.h"

enum AnalysisType : int32_t {
  AnalysisFamilyFft = 0x10000000,
  AnalysisFamilyWelch = 0x20000000,
  AnalysisFamilyCorrelation = 0x40000000,

  AnalysisAmplitude = 0x10000004,
  AnalysisAmplitudeDb = 0x10000008,
  AnalysisPhase = 0x10000010,
  AnalysisAmplitudePhase = 0x10000014,
  AnalysisAmplitudeDbPhase = 0x10000018,
  AnalysisAutoPower = 0x20000080,
  AnalysisAutoPowerDb = 0x20000100,
  AnalysisCrossPower = 0x20000200,
  AnalysisCrossPowerDb = 0x20000400,
  AnalysisAutoCorrelation = 0x40000001,
  AnalysisCrossCorrelation = 0x40000002,
};

int32_t AnalysisFamily(int32_t type);  // the high nibble
bool AnalysisIsDb(int32_t type);
bool AnalysisWantsPhases(int32_t type);
bool AnalysisIsCross(int32_t type);

class PinyuInfo;

// (user pointer, the consumer's AnalysisType, result); runs on the
// calculation thread.
using PinyuCallbackFn = void (*)(void* user, int32_t type, PinyuInfo* info);

class pinyucallback {
 public:
  pinyucallback(int32_t type, void* user, PinyuCallbackFn fn) : type(type), user(user), fn(fn) {}
  virtual ~pinyucallback() = default;
  int32_t type;
  void* user;
  PinyuCallbackFn fn;
};

// The lengths of a request: FFT N, correlation C, Welch FFT W (powers of two,
// 2^3..2^20) and Welch segment S (1..W).
struct PinyuLengths {
  int64_t fft = 8192;
  int64_t correlation = 8192;
  int64_t welchFft = 8192;
  int64_t welchSegment = 2000;
};

class PinyuInfo {
 public:
  // Stores the values, allocates the result arrays and subscribes.
  PinyuInfo(std::shared_ptr<CBasicFilter> filter, int32_t type, SbqFilterCalCenter* stage, int32_t key,
            int32_t window, const PinyuLengths& lengths);
  virtual ~PinyuInfo();  // unsubscribes as it subscribed
  PinyuInfo(const PinyuInfo&) = delete;
  PinyuInfo& operator=(const PinyuInfo&) = delete;

  bool Matches(int32_t type, int32_t window, const PinyuLengths& lengths) const;
  void AddConsumer(int32_t type, void* user, PinyuCallbackFn fn);
  void RemoveConsumer(void* user);
  bool Empty() const { return m_callbacks.empty(); }
  static bool OnFilteredData(void* self, BoxingFilterInfo* data);
  void Compute(BoxingFilterInfo* data);

  // The smallest c with 2^c >= n.
  static int Log2Ceil(int64_t n);
  // False when a length that the type's family uses is not a power of two in
  // 2^3..2^20, or (Welch) S is not 1..W.
  static bool LengthsValid(int32_t type, const PinyuLengths& lengths);

  // What consumers read.
  int32_t key;
  CBasicFilter* Filter() const { return m_filter.get(); }
  int32_t type;
  int32_t window;
  int32_t resultType = sampletype::Float64;
  int64_t fftLength;
  int fftLog2;
  int64_t correlationLength;
  int correlationLog2;
  int64_t welchLength;
  int welchLog2;
  int64_t segmentLength;
  const BoxingFilterInfo* ch1Data = nullptr;  // the single channel's data too
  const BoxingFilterInfo* ch2Data = nullptr;
  std::vector<double> values;  // N, C or W entries
  std::vector<double> phases;  // N entries, FFT family only
  int32_t ch1FrameId = 0;
  int32_t ch2FrameId = 0;
  bool valid = false;  // the last computation gave a result
  size_t ConsumerCount() const { return m_callbacks.size(); }
  const std::vector<pinyucallback>& Consumers() const { return m_callbacks; }

 private:
  void ComputeFft(const int32_t* x, int64_t n);
  void ComputeCorrelation(const BoxingFilterInfo& a, const BoxingFilterInfo& b);
  void Notify();
  // The weights of a window spanning m samples (the data, not the padding).
  const std::vector<double>& WindowTable(int64_t m);

  std::shared_ptr<CBasicFilter> m_filter;
  SbqFilterCalCenter* m_stage;
  std::vector<pinyucallback> m_callbacks;
  bool m_haveCh1 = false;
  bool m_haveCh2 = false;
  std::vector<double> m_re, m_im;        // work arrays, kept between blocks
  std::vector<double> m_windowTable;
  int64_t m_windowSpan = -1;
};

class SbqPinyuCalCenter {
 public:
  explicit SbqPinyuCalCenter(SbqFilterCalCenter* filters) : m_filters(filters) {}
  virtual ~SbqPinyuCalCenter();
  SbqPinyuCalCenter(const SbqPinyuCalCenter&) = delete;
  SbqPinyuCalCenter& operator=(const SbqPinyuCalCenter&) = delete;

  // The cross types use key 3 whatever key is given. False (nothing
  // registered) for lengths that LengthsValid refuses.
  bool Register(int32_t key, std::shared_ptr<CBasicFilter> filter, int32_t type, int32_t window,
                const PinyuLengths& lengths, void* user, PinyuCallbackFn fn);
  void Unregister(int32_t key, const CBasicFilter* filter, int32_t type, int32_t window,
                  const PinyuLengths& lengths, void* user);

  size_t ComputationCount() const { return m_infos.size(); }
  PinyuInfo* At(size_t i) const { return i < m_infos.size() ? m_infos[i].get() : nullptr; }

 private:
  PinyuInfo* Find(int32_t key, const CBasicFilter* filter, int32_t type, int32_t window,
                  const PinyuLengths& lengths) const;

  SbqFilterCalCenter* m_filters;
  std::vector<std::unique_ptr<PinyuInfo>> m_infos;  // creation order
};
