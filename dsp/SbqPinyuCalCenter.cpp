/*
 * Spectral analysis subscriptions. Each PinyuInfo registers with the filter stage for one channel,
 * or for both CH1 and CH2 when the type is a cross type. On every filtered block it computes one
 * of three results into values: an FFT magnitude spectrum, a correlation, or a Welch power
 * spectrum. It notifies its consumers only when the result is valid. SbqPinyuCalCenter shares one
 * PinyuInfo among consumers whose key, filter and parameters match, and destroys it when its last
 * consumer leaves. A type code holds its family in the top four bits.
 */
#include "dsp/SbqPinyuCalCenter.h"

#include <algorithm>

#include "dsp/Fft.h"

int32_t AnalysisFamily(int32_t type) { return static_cast<int32_t>(static_cast<uint32_t>(type) & 0xF0000000u); }

bool AnalysisIsDb(int32_t type) {
  // For the FFT family, dB is a flag bit within the code. The other families have their own exact
  // dB codes.
  if (AnalysisFamily(type) == AnalysisFamilyFft) return (type & AnalysisAmplitudeDb) == AnalysisAmplitudeDb;
  return type == AnalysisAutoPowerDb || type == AnalysisCrossPowerDb;
}

// The phase request is tested as a flag on the whole code, whatever the family.
bool AnalysisWantsPhases(int32_t type) { return (type & AnalysisPhase) == AnalysisPhase; }

bool AnalysisIsCross(int32_t type) {
  return type == AnalysisCrossPower || type == AnalysisCrossPowerDb || type == AnalysisCrossCorrelation;
}

// Returns the smallest c with 2^c >= n, capped at 62. Both 1000 and 1024 give 10, and any n <= 1
// gives 0.
int PinyuInfo::Log2Ceil(int64_t n) {
  int c = 0;
  while (c < 62 && (int64_t{1} << c) < n) ++c;
  return c;
}

bool PinyuInfo::LengthsValid(int32_t type, const PinyuLengths& l) {
  // A valid length is a single set bit between 8 and 2^kFftMaxLog2. For example, 1024 passes and
  // 1000 fails.
  auto pow2 = [](int64_t n) { return n >= 8 && n <= (int64_t{1} << kFftMaxLog2) && (n & (n - 1)) == 0; };
  switch (AnalysisFamily(type)) {
    case AnalysisFamilyFft:
      return pow2(l.fft);
    case AnalysisFamilyCorrelation:
      return pow2(l.correlation);
    case AnalysisFamilyWelch:
      // A Welch segment may not be longer than its FFT.
      return pow2(l.welchFft) && l.welchSegment >= 1 && l.welchSegment <= l.welchFft;
    default:
      return false;
  }
}

PinyuInfo::PinyuInfo(std::shared_ptr<CBasicFilter> filter, int32_t type, SbqFilterCalCenter* stage, int32_t key,
                     int32_t window, const PinyuLengths& l)
    : key(AnalysisIsCross(type) ? ChannelPair : key),
      type(type),
      window(window),
      fftLength(l.fft),
      fftLog2(Log2Ceil(l.fft)),
      correlationLength(l.correlation),
      correlationLog2(Log2Ceil(l.correlation)),
      welchLength(l.welchFft),
      welchLog2(Log2Ceil(l.welchFft)),
      segmentLength(l.welchSegment),
      m_filter(std::move(filter)),
      m_stage(stage) {
  switch (AnalysisFamily(type)) {
    case AnalysisFamilyFft:
      // The buffers are sized per family. The correlation work arrays hold half the length,
      // because each input fills only half. Welch needs only values.
      values.assign(static_cast<size_t>(fftLength), 0.0);
      phases.assign(static_cast<size_t>(fftLength), 0.0);
      m_re.assign(static_cast<size_t>(fftLength), 0.0);
      m_im.assign(static_cast<size_t>(fftLength), 0.0);
      break;
    case AnalysisFamilyCorrelation:
      values.assign(static_cast<size_t>(correlationLength), 0.0);
      m_re.assign(static_cast<size_t>(correlationLength / 2), 0.0);
      m_im.assign(static_cast<size_t>(correlationLength / 2), 0.0);
      break;
    default:
      values.assign(static_cast<size_t>(welchLength), 0.0);
      break;
  }
  if (!m_stage) return;
  // The pair registers for both channels with the same filter and user, so Compute receives the
  // blocks of both.
  if (this->key == ChannelPair) {
    m_stage->Register(ChannelCh1, m_filter, this, &PinyuInfo::OnFilteredData);
    m_stage->Register(ChannelCh2, m_filter, this, &PinyuInfo::OnFilteredData);
  } else {
    m_stage->Register(this->key, m_filter, this, &PinyuInfo::OnFilteredData);
  }
}

// The info unregisters with the same keys it registered under in the constructor.
PinyuInfo::~PinyuInfo() {
  if (m_stage) {
    if (key == ChannelPair) {
      m_stage->Unregister(ChannelCh1, m_filter.get(), this);
      m_stage->Unregister(ChannelCh2, m_filter.get(), this);
    } else {
      m_stage->Unregister(key, m_filter.get(), this);
    }
  }
  m_callbacks.clear();
}

// Consumers share a computation only when it gives them the same numbers: the
// same family, the same dB scaling, window and the lengths the family uses.
bool PinyuInfo::Matches(int32_t t, int32_t w, const PinyuLengths& l) const {
  const int32_t family = AnalysisFamily(t);
  // Consumers are shared only when the dB scaling and the window match as well. Within the FFT
  // family the phase flag does not prevent sharing.
  if (family != AnalysisFamily(type) || AnalysisIsDb(t) != AnalysisIsDb(type) || w != window) return false;
  switch (family) {
    case AnalysisFamilyFft:
      return l.fft == fftLength;
    case AnalysisFamilyCorrelation:
      // Auto and cross forms produce different numbers, so they are never shared.
      return AnalysisIsCross(t) == AnalysisIsCross(type) && l.correlation == correlationLength;
    case AnalysisFamilyWelch:
      return AnalysisIsCross(t) == AnalysisIsCross(type) && l.welchFft == welchLength &&
             l.welchSegment == segmentLength;
    default:
      return false;
  }
}

// Each consumer keeps its own type, so that ComputeFft can see which of them want phases. A
// repeated user only updates its entry.
void PinyuInfo::AddConsumer(int32_t t, void* user, PinyuCallbackFn fn) {
  for (pinyucallback& c : m_callbacks) {
    if (c.user == user) {
      c.type = t;
      c.fn = fn;
      return;
    }
  }
  m_callbacks.emplace_back(t, user, fn);
}

void PinyuInfo::RemoveConsumer(void* user) {
  auto it = std::find_if(m_callbacks.begin(), m_callbacks.end(), [&](const pinyucallback& c) { return c.user == user; });
  if (it != m_callbacks.end()) m_callbacks.erase(it);
}

bool PinyuInfo::OnFilteredData(void* self, BoxingFilterInfo* data) {
  static_cast<PinyuInfo*>(self)->Compute(data);
  return true;
}

void PinyuInfo::Notify() {
  for (pinyucallback& c : m_callbacks)
    if (c.fn) c.fn(c.user, c.type, this);
}

// The table is rebuilt only when the span changes. The window code is fixed for the info, so the
// span is the only key.
const std::vector<double>& PinyuInfo::WindowTable(int64_t m) {
  if (m != m_windowSpan) {
    m_windowTable.resize(static_cast<size_t>(m));
    for (int64_t i = 0; i < m; ++i) m_windowTable[static_cast<size_t>(i)] = WindowValue(i, window, m);
    m_windowSpan = m;
  }
  return m_windowTable;
}

void PinyuInfo::ComputeFft(const int32_t* x, int64_t n) {
  const int64_t N = fftLength;
  bool wantPhases = false;
  // Phases are computed when at least one consumer asks for them.
  for (const pinyucallback& c : m_callbacks) wantPhases = wantPhases || AnalysisWantsPhases(c.type);
  // Samples beyond N are ignored, and a shorter block is zero-padded. The window spans only the m
  // real samples.
  const int64_t m = std::min(N, n);
  const std::vector<double>& w = WindowTable(m);
  for (int64_t i = 0; i < m; ++i) m_re[static_cast<size_t>(i)] = static_cast<double>(x[i]) * w[static_cast<size_t>(i)];
  std::fill(m_re.begin() + m, m_re.end(), 0.0);
  std::fill(m_im.begin(), m_im.end(), 0.0);
  // On failure, values keep their previous contents and no consumer is notified.
  valid = RealFftNormalized(m_re.data(), m_im.data(), N, fftLog2);
  if (!valid) return;
  MagnitudeSpectrum(N, m_re.data(), values.data(), m_im.data(), AnalysisIsDb(type));
  if (wantPhases) {
    int64_t peak = 0;
    // The peak search runs over bins 0 to N/2 - 1, and ties go to the later bin. That bin is
    // passed on to PhaseSpectrum.
    for (int64_t k = 1; k < N / 2; ++k)
      if (values[static_cast<size_t>(k)] >= values[static_cast<size_t>(peak)]) peak = k;
    PhaseSpectrum(m_re.data(), m_im.data(), phases.data(), N, peak);
  }
}

void PinyuInfo::ComputeCorrelation(const BoxingFilterInfo& a, const BoxingFilterInfo& b) {
  const int64_t half = correlationLength / 2;
  auto fill = [half](std::vector<double>& out, const BoxingFilterInfo& d) {
    // Each input contributes at most half samples and is zero-padded to half.
    const int64_t m = std::min<int64_t>(half, d.count);
    for (int64_t i = 0; i < m; ++i) out[static_cast<size_t>(i)] = d.samples[i];
    std::fill(out.begin() + m, out.end(), 0.0);
  };
  fill(m_re, a);
  const double* second = m_re.data();
  // For autocorrelation the same array serves as both inputs, so no second copy is made.
  if (&a != &b) {
    fill(m_im, b);
    second = m_im.data();
  }
  valid = FftCorrelate(m_re.data(), second, half, half, values.data(), correlationLength, correlationLog2);
}

void PinyuInfo::Compute(BoxingFilterInfo* d) {
  if (!d || !d->samples || d->count <= 0) return;
  if (key == ChannelPair) {
    // A block without a message counts as frame 0.
    const int32_t frame = d->block ? d->block->frameId : 0;
    if (d->key == ChannelCh1) {
      ch1Data = d;
      ch1FrameId = frame;
      m_haveCh1 = true;
    } else if (d->key == ChannelCh2) {
      ch2Data = d;
      ch2FrameId = frame;
      m_haveCh2 = true;
    }
    // The computation waits until both channels are present with equal frame ids. A newer block on
    // one channel replaces its stored one.
    if (!m_haveCh1 || !m_haveCh2 || ch1FrameId != ch2FrameId) return;
    if (AnalysisFamily(type) == AnalysisFamilyCorrelation) {
      ComputeCorrelation(*ch1Data, *ch2Data);
    } else {
      valid = CrossPowerSpectrum(ch1Data->samples, ch1Data->count, ch2Data->samples, ch2Data->count, segmentLength,
                                 welchLength, welchLog2, window, values.data(), AnalysisIsDb(type));
    }
    // Each pair of blocks is computed once.
    m_haveCh1 = m_haveCh2 = false;
    if (valid) Notify();
    return;
  }
  // For a single channel, ch2Data is cleared so that consumers see no second input.
  ch1Data = d;
  ch2Data = nullptr;
  switch (AnalysisFamily(type)) {
    case AnalysisFamilyFft:
      ComputeFft(d->samples, d->count);
      break;
    case AnalysisFamilyCorrelation:
      ComputeCorrelation(*d, *d);
      break;
    default:
      valid = AutoPowerSpectrum(d->samples, d->count, segmentLength, welchLength, welchLog2, window, values.data(),
                                AnalysisIsDb(type));
      break;
  }
  if (valid) Notify();
}

SbqPinyuCalCenter::~SbqPinyuCalCenter() { m_infos.clear(); }

PinyuInfo* SbqPinyuCalCenter::Find(int32_t key, const CBasicFilter* filter, int32_t type, int32_t window,
                                   const PinyuLengths& lengths) const {
  for (const auto& i : m_infos)
    if (i->key == key && i->Filter() == filter && i->Matches(type, window, lengths)) return i.get();
  return nullptr;
}

bool SbqPinyuCalCenter::Register(int32_t key, std::shared_ptr<CBasicFilter> filter, int32_t type, int32_t window,
                                 const PinyuLengths& lengths, void* user, PinyuCallbackFn fn) {
  // Invalid lengths are rejected before anything is created or registered.
  if (!PinyuInfo::LengthsValid(type, lengths)) return false;
  // The key is normalised the same way as in the PinyuInfo constructor, so that Find can match
  // existing cross infos.
  if (AnalysisIsCross(type)) key = ChannelPair;
  PinyuInfo* info = Find(key, filter.get(), type, window, lengths);
  if (!info) {
    // The new info registers itself with the filter stage in its constructor.
    m_infos.push_back(std::make_unique<PinyuInfo>(std::move(filter), type, m_filters, key, window, lengths));
    info = m_infos.back().get();
  }
  info->AddConsumer(type, user, fn);
  return true;
}

void SbqPinyuCalCenter::Unregister(int32_t key, const CBasicFilter* filter, int32_t type, int32_t window,
                                   const PinyuLengths& lengths, void* user) {
  // The same normalisation is applied so that cross infos can be found again.
  if (AnalysisIsCross(type)) key = ChannelPair;
  for (auto it = m_infos.begin(); it != m_infos.end(); ++it) {
    if ((*it)->key != key || (*it)->Filter() != filter || !(*it)->Matches(type, window, lengths)) continue;
    (*it)->RemoveConsumer(user);
    // Erasing the entry destroys the info, which unregisters it from the filter stage.
    if ((*it)->Empty()) m_infos.erase(it);
    return;
  }
}
