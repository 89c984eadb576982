/*
 * ALSA implementation of the audio backend. Open opens a device non-blocking, fixes the exact PCM
 * format, sizes the ring and the wake-ups, and wraps the handle in an AlsaPcm that closes it when
 * destroyed. QueryFormat runs the same format steps on a temporary handle, and ErrorText turns
 * ALSA codes into text. AlsaAudioBackend hands out one shared instance.
 */
#include "platform/AudioBackend.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>

AudioFormat AudioFormat::Pcm(uint32_t rate, uint32_t bits, uint32_t channels) {
  // Counts and derived sizes are clamped to fit the 16- and 32-bit fields. Example: 96000 Hz, 16
  // bits and 2 channels give blockAlign 4 and 384000 bytes a second.
  auto clamp16 = [](uint64_t v) { return static_cast<uint16_t>(std::min<uint64_t>(v, 0xFFFF)); };
  AudioFormat f;
  f.formatTag = 1;
  f.channels = clamp16(channels);
  f.samplesPerSec = rate;
  f.bitsPerSample = clamp16(bits);
  f.blockAlign = clamp16(uint64_t(bits) * channels / 8);
  f.avgBytesPerSec =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t(bits) * channels * rate / 8, std::numeric_limits<uint32_t>::max()));
  f.cbSize = 0;
  return f;
}

namespace {

// The ALSA sample format for a PCM record; SND_PCM_FORMAT_UNKNOWN when it has
// none (not PCM, a width we do not carry, or a block align that does not match).
snd_pcm_format_t AlsaSampleFormat(const AudioFormat& f) {
  if (f.formatTag != 1 || f.channels < 1 || f.samplesPerSec < 1) return SND_PCM_FORMAT_UNKNOWN;
  // The block align must equal bits times channels over 8: 16-bit stereo needs 4, and 24-bit
  // samples are packed into 3 bytes each.
  if (uint32_t(f.blockAlign) * 8 != uint32_t(f.bitsPerSample) * f.channels) return SND_PCM_FORMAT_UNKNOWN;
  switch (f.bitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;  // 8-bit PCM is unsigned, 128 = 0
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

snd_pcm_stream_t AlsaStream(AudioDirection d) {
  return d == AudioDirection::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

// Sets access, sample format, channel count and the exact rate on hw; 0 or the
// first refusal.
int SetExactFormat(snd_pcm_t* h, snd_pcm_hw_params_t* hw, const AudioFormat& f) {
  snd_pcm_format_t sf = AlsaSampleFormat(f);
  if (sf == SND_PCM_FORMAT_UNKNOWN) return -EINVAL;
  int err = snd_pcm_hw_params_any(h, hw);
  if (err < 0) return err;
  if ((err = snd_pcm_hw_params_set_access(h, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_format(h, hw, sf)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_channels(h, hw, f.channels)) < 0) return err;
  // Direction 0 asks for exactly this rate, so a device that cannot provide it refuses here.
  if ((err = snd_pcm_hw_params_set_rate(h, hw, f.samplesPerSec, 0)) < 0) return err;
  return 0;
}

class AlsaPcm : public AudioPcm {
 public:
  AlsaPcm(snd_pcm_t* h, int64_t bufferFrames) : m_h(h), m_bufferFrames(bufferFrames) {}
  ~AlsaPcm() override { snd_pcm_close(m_h); }

  int PollDescriptors(std::vector<pollfd>& fds) override {
    int n = snd_pcm_poll_descriptors_count(m_h);
    if (n < 0) return n;
    // New descriptors are appended after those already in fds. On failure fds goes back to its old
    // size; otherwise it is cut to the count actually returned.
    size_t at = fds.size();
    fds.resize(at + n);
    int got = snd_pcm_poll_descriptors(m_h, fds.data() + at, n);
    if (got < 0) {
      fds.resize(at);
      return got;
    }
    fds.resize(at + got);
    return got;
  }
  int PollRevents(pollfd* fds, int count, unsigned short* revents) override {
    return snd_pcm_poll_descriptors_revents(m_h, fds, count, revents);
  }
  int Start() override { return snd_pcm_start(m_h); }
  int Prepare() override { return snd_pcm_prepare(m_h); }
  int Drop() override { return snd_pcm_drop(m_h); }
  // Recovers silently (last argument 1) from an underrun or a suspend.
  int Recover(int err) override { return snd_pcm_recover(m_h, err, 1); }
  int64_t Read(void* frames, int64_t count) override { return snd_pcm_readi(m_h, frames, count); }
  int64_t Write(const void* frames, int64_t count) override { return snd_pcm_writei(m_h, frames, count); }
  int64_t BufferFrames() const override { return m_bufferFrames; }

 private:
  snd_pcm_t* m_h;
  int64_t m_bufferFrames;
};

class AlsaBackend : public AudioBackend {
 public:
  int Open(const std::string& device, AudioDirection dir, const AudioFormat& format, int64_t blockFrames,
           std::unique_ptr<AudioPcm>* pcm) override {
    // Nothing is written to *pcm unless every step succeeds; a failed configuration closes the
    // handle first.
    if (!pcm || blockFrames < 1) return -EINVAL;
    snd_pcm_t* h = nullptr;
    int err = snd_pcm_open(&h, device.c_str(), AlsaStream(dir), SND_PCM_NONBLOCK);
    if (err < 0) return err;
    snd_pcm_uframes_t bufferFrames = 0;
    err = Configure(h, dir, format, blockFrames, &bufferFrames);
    if (err < 0) {
      snd_pcm_close(h);
      return err;
    }
    pcm->reset(new AlsaPcm(h, static_cast<int64_t>(bufferFrames)));
    return 0;
  }

  int QueryFormat(const std::string& device, AudioDirection dir, const AudioFormat& format) override {
    if (AlsaSampleFormat(format) == SND_PCM_FORMAT_UNKNOWN) return -EINVAL;
    snd_pcm_t* h = nullptr;
    int err = snd_pcm_open(&h, device.c_str(), AlsaStream(dir), SND_PCM_NONBLOCK);
    if (err < 0) return err;
    // The format steps only narrow a parameter space that is never installed, so the device is
    // tested without being configured and is then closed.
    snd_pcm_hw_params_t* hw = nullptr;
    err = snd_pcm_hw_params_malloc(&hw);
    if (err >= 0) {
      err = SetExactFormat(h, hw, format);
      snd_pcm_hw_params_free(hw);
    }
    snd_pcm_close(h);
    return err < 0 ? err : 0;
  }

  std::string ErrorText(int err) const override {
    if (err == 0) return {};
    const char* t = snd_strerror(err);
    std::string s = t ? t : "";
    // Code 0 gives empty text; longer texts are cut to 256 characters.
    if (s.size() > 256) s.resize(256);
    return s;
  }

 private:
  // Exact format; the ring holds two blocks (or at least half a second) and
  // wakes the worker about ten times a second or once a block, whichever is
  // more often, so that no block size makes the worker late.
  static int Configure(snd_pcm_t* h, AudioDirection dir, const AudioFormat& f, int64_t blockFrames,
                       snd_pcm_uframes_t* bufferOut) {
    snd_pcm_hw_params_t* hw = nullptr;
    int err = snd_pcm_hw_params_malloc(&hw);
    if (err < 0) return err;
    err = SetExactFormat(h, hw, f);
    if (err >= 0) {
      // Example: a 24000-frame block at 96000 Hz asks for a 48000-frame ring; a 1024-frame block
      // at 48000 Hz asks for 24000.
      int64_t ring = std::max<int64_t>(2 * blockFrames, f.samplesPerSec / 2);
      snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(ring);
      snd_pcm_hw_params_set_buffer_size_near(h, hw, &buffer);
      // The period is the block or a tenth of a second, whichever is smaller, kept between 32
      // frames and half the granted ring. For 24000 frames at 96000 Hz this is min(24000, 9600) =
      // 9600.
      int64_t wantPeriod = std::clamp<int64_t>(std::min<int64_t>(blockFrames, f.samplesPerSec / 10), 32,
                                               std::max<int64_t>(32, static_cast<int64_t>(buffer) / 2));
      snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(wantPeriod);
      int d = 0;
      snd_pcm_hw_params_set_period_size_near(h, hw, &period, &d);
      err = snd_pcm_hw_params(h, hw);
    }
    snd_pcm_hw_params_free(hw);
    if (err < 0) return err;

    // The near setters may grant other sizes. Their results are not checked, so the granted sizes
    // are read back here after installation.
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(h, &buffer, &period);
    snd_pcm_sw_params_t* sw = nullptr;
    err = snd_pcm_sw_params_malloc(&sw);
    if (err < 0) return err;
    err = snd_pcm_sw_params_current(h, sw);
    // The worker is woken once at least one period of room or data is available.
    if (err >= 0) err = snd_pcm_sw_params_set_avail_min(h, sw, period ? period : 1);
    // Playback starts once one period is queued; capture is started explicitly.
    if (err >= 0 && dir == AudioDirection::Playback) err = snd_pcm_sw_params_set_start_threshold(h, sw, period ? period : 1);
    if (err >= 0) err = snd_pcm_sw_params(h, sw);
    snd_pcm_sw_params_free(sw);
    if (err < 0) return err;
    // Prepared here so the stream can start as soon as data is written.
    if ((err = snd_pcm_prepare(h)) < 0) return err;
    *bufferOut = buffer;
    return 0;
  }
};

}  // namespace

AudioBackend& AlsaAudioBackend() {
  // One backend object for the whole program, built on first use.
  static AlsaBackend backend;
  return backend;
}
