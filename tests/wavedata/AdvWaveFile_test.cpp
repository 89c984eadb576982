/*
 * Tests AdvWaveFile's writing and reading of PCM WAV files in three ways: against exact bytes,
 * against CWaveFile's stricter reader, and against what python3's wave module and sox report for
 * the same file. The helpers in the anonymous namespace run those tools through
 * testenv::runCommand and return their output as text or as decoded samples. Writes follow the
 * order OpenWrite, then WriteSamples for channel 0 and channel 1 of each block, then CloseWrite.
 * Reads open with OpenRead and take a channel, a start frame and a count. Two tests fork a child
 * that writes under a file-size limit or is killed mid-stream, and the parent then checks the file
 * left behind.
 */
#include "wavedata/AdvWaveFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestEnv.h"
#include "WavFixtures.h"
#include "wavedata/CWaveFile.h"

using namespace wavfix;

namespace {

std::string Dir() {
  // A function-local static, so makeTempDir runs once per process and every test shares this
  // directory; tests that reuse a name such as layout.wav or hostile.wav overwrite the previous
  // file.
  static const std::string d = testenv::makeTempDir("wav");
  return d;
}

// python3's wave module: "channels width rate frames" of a file.
std::string PythonWaveParams(const std::string& path) {
  std::string out;
  // The path is single-quoted for the shell, and stderr is merged into the output so a failed open
  // gives a mismatched string rather than an empty one. The printed line ends in a newline, which
  // the expectations include.
  testenv::runCommand("python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\" '" +
                          path + "' 2>&1",
                      &out);
  return out;
}

// sox's view: "channels rate bits frames".
std::string SoxParams(const std::string& path) {
  std::string c, r, b, s;
  testenv::runCommand("sox --i -c '" + path + "'", &c);
  testenv::runCommand("sox --i -r '" + path + "'", &r);
  testenv::runCommand("sox --i -b '" + path + "'", &b);
  testenv::runCommand("sox --i -s '" + path + "'", &s);
  // Strips the trailing newline from each sox answer so the four values join with single spaces,
  // e.g. "2 44100 16 300000".
  auto trim = [](std::string v) {
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
  };
  return trim(c) + " " + trim(r) + " " + trim(b) + " " + trim(s);
}

// The samples of a file as sox decodes them, as signed 32-bit values.
std::vector<int32_t> SoxSamples32(const std::string& path) {
  std::string out;
  // sox scales every sample to 32 bits, so a 16-bit value s arrives as s << 16 and an 8-bit one as
  // (u - 128) << 24. The tests compare against those scaled values.
  testenv::runCommand("sox '" + path + "' -t raw -e signed-integer -b 32 -L - 2>/dev/null", &out);
  // Integer division drops any trailing bytes that do not make a whole 4-byte sample.
  std::vector<int32_t> v(out.size() / 4);
  std::memcpy(v.data(), out.data(), v.size() * 4);
  return v;
}

}  // namespace

TEST(AdvWaveFile, HeaderOfEmptyAndStereoFiles) {
  const std::string p = Dir() + "/empty.wav";
  {
    AdvWaveFile f;
    ASSERT_TRUE(f.OpenWrite(p));
    // While writing, a second OpenWrite and an OpenRead are both refused, and the write in
    // progress is left intact, since CloseWrite still succeeds.
    EXPECT_FALSE(f.OpenWrite(p));
    EXPECT_FALSE(f.OpenRead(p));
    EXPECT_TRUE(f.CloseWrite());
  }
  Bytes b = ReadBytes(p);
  // A file with no samples is just the 44-byte header: the RIFF size is 44 - 8 = 36 and the data
  // size is 0.
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Le32(b, 4), 36u);
  EXPECT_EQ(Le32(b, 40), 0u);

  std::vector<int32_t> a(1000, 1), c(1000, -1);
  AdvWaveFile f(2, 48000, 16);
  ASSERT_TRUE(f.OpenWrite(p));
  EXPECT_TRUE(f.WriteSamples16(0, a.data(), 1000));
  EXPECT_TRUE(f.WriteSamples16(1, c.data(), 1000));
  // Refused because the file is 16-bit, even though the count is zero and the pointer is null.
  EXPECT_FALSE(f.WriteSamples8(0, nullptr, 0)) << "wrong depth";
  ASSERT_TRUE(f.CloseWrite());
  b = ReadBytes(p);
  // 1000 frames × 2 channels × 2 bytes = 4000 data bytes, plus the 44-byte header.
  ASSERT_EQ(b.size(), 4044u);
  const Bytes golden = {0x52, 0x49, 0x46, 0x46, 0xc4, 0x0f, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x80, 0xbb, 0x00, 0x00, 0x00, 0xee,
                        0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0xa0, 0x0f, 0x00, 0x00};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 44), golden);
  // Interleaving check: byte 44 is the low byte of the first left sample (1), and byte 46 is the
  // low byte of the first right sample (-1, so 0xFF).
  EXPECT_EQ(b[44], 1);
  EXPECT_EQ(b[46], 0xFF);

  // Mono 16-bit stores the low 16 bits: 65537 is stored as 1.
  AdvWaveFile m(1, 8000, 16);
  // 65537 is 0x10001, so only its low 16 bits, 1, survive; -2 fits and comes back unchanged.
  const int32_t v[] = {65537, -2};
  ASSERT_TRUE(m.OpenWrite(p));
  ASSERT_TRUE(m.WriteSamples16(1, v, 2));
  ASSERT_TRUE(m.CloseWrite());
  // After CloseWrite, the same object can reopen the file for reading.
  ASSERT_TRUE(m.OpenRead(p));
  int32_t back[2] = {};
  EXPECT_EQ(m.ReadChannelInt(0, back, 0, 2), 2);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], -2);
}

TEST(AdvWaveFile, RefusesFormatsItCannotWrite) {
  // Three channels, zero channels, 24 bits and 12 bits are all refused for writing. 24-bit files
  // are still readable, as ReadsSoxFilesSampleExact shows.
  for (auto [ch, bits] : {std::pair{3, 16}, {0, 16}, {2, 24}, {1, 12}}) {
    AdvWaveFile f(ch, 48000, bits);
    EXPECT_FALSE(f.OpenWrite(Dir() + "/bad.wav")) << ch << " " << bits;
    EXPECT_FALSE(f.IsWriting());
  }
  AdvWaveFile f;
  EXPECT_FALSE(f.OpenWrite(Dir() + "/no/such/folder/x.wav"));
  EXPECT_EQ(f.GetLastError(), WaveFileError::OpenFailed);
  // With nothing open, the length is reported as -1.
  EXPECT_EQ(f.GetFileLength(), -1);
}

// Stereo pairs written across many flushes and as one pair larger than the
// buffer keep every frame together; sox and python3 agree on the result.
TEST(AdvWaveFile, InterleavingSurvivesFlushesAndPeersAgree) {
  struct Case {
    const char* name;
    int pairs;
    int frames;
  } cases[] = {{"small", 2000, 150}, {"huge", 1, 300000}};
  for (const Case& c : cases) {
    const std::string p = Dir() + "/inter-" + c.name + ".wav";
    AdvWaveFile f(2, 44100, 16);
    ASSERT_TRUE(f.OpenWrite(p));
    std::vector<int32_t> a(static_cast<size_t>(c.frames)), b(a.size());
    // k runs on across calls, so the values continue from one pair to the next; k % 30000 keeps
    // every value inside 16 bits.
    int64_t k = 0;
    for (int i = 0; i < c.pairs; ++i) {
      for (int j = 0; j < c.frames; ++j, ++k) {
        a[static_cast<size_t>(j)] = static_cast<int32_t>(k % 30000);
        b[static_cast<size_t>(j)] = -static_cast<int32_t>(k % 30000);
      }
      ASSERT_TRUE(f.WriteSamples16(0, a.data(), c.frames));
      ASSERT_TRUE(f.WriteSamples16(1, b.data(), c.frames));
    }
    ASSERT_TRUE(f.CloseWrite());
    const int64_t total = static_cast<int64_t>(c.pairs) * c.frames;
    // python prints channels, sample width in bytes (2 for 16-bit), rate and frame count.
    EXPECT_EQ(PythonWaveParams(p), "2 2 44100 " + std::to_string(total) + "\n") << c.name;
    EXPECT_EQ(SoxParams(p), "2 44100 16 " + std::to_string(total)) << c.name;
    const std::vector<int32_t> s = SoxSamples32(p);
    ASSERT_EQ(static_cast<int64_t>(s.size()), 2 * total);
    for (int64_t i = 0; i < total; ++i) {
      // Frame i holds i % 30000 on the left and its negative on the right. sox shifts both up by
      // 16, e.g. frame 3 gives 196608 and -196608.
      ASSERT_EQ(s[static_cast<size_t>(2 * i)], static_cast<int32_t>((i % 30000) << 16)) << c.name << " " << i;
      ASSERT_EQ(s[static_cast<size_t>(2 * i + 1)], static_cast<int32_t>(-(i % 30000) * 65536)) << c.name << " " << i;
    }
  }
}

TEST(AdvWaveFile, EightBitFilesAreUnsignedBothWays) {
  const std::string p = Dir() + "/u8.wav";
  AdvWaveFile f(1, 8000, 8);
  // WriteSamples8 takes the unsigned bytes exactly as they are stored in the file.
  const uint8_t bytes[] = {0, 128, 255, 127, 3};
  ASSERT_TRUE(f.OpenWrite(p));
  ASSERT_TRUE(f.WriteSamples8(0, bytes, 5));
  ASSERT_TRUE(f.CloseWrite());
  EXPECT_EQ(ReadBytes(p).size(), 44u + 6u) << "odd data chunk gets a pad byte";
  EXPECT_EQ(PythonWaveParams(p), "1 1 8000 5\n");
  // sox maps each stored byte u to (u - 128) << 24: 0→-128, 128→0, 255→127, 127→-1, 3→-125.
  EXPECT_EQ(SoxSamples32(p), (std::vector<int32_t>{-128 << 24, 0, 127 << 24, -1 << 24, -125 * (1 << 24)}));
  ASSERT_TRUE(f.OpenRead(p));
  int8_t s8[5];
  double d[5];
  // ReadChannel8 and ReadChannelDouble both give u - 128 at file scale, so 255 reads as 127 and
  // 127.0.
  EXPECT_EQ(f.ReadChannel8(0, s8, 0, 5), 5);
  EXPECT_EQ(f.ReadChannelDouble(0, d, 0, 5), 5);
  EXPECT_EQ(std::vector<int>(s8, s8 + 5), (std::vector<int>{-128, 0, 127, -1, -125}));
  EXPECT_EQ(d[2], 127.0);
  EXPECT_EQ(f.ReadChannel8(1, s8, 0, 5), 0) << "no second channel";
}

// Files made by sox read back sample for sample as sox decodes them.
TEST(AdvWaveFile, ReadsSoxFilesSampleExact) {
  struct Case {
    int bits, channels;
    const char* type;  // "wav" (extensible for 24 bits) or "wavpcm"
    bool list;         // insert a LIST chunk before the data
  } cases[] = {{8, 1, "wav", false},    {8, 2, "wav", true},     {16, 1, "wav", false}, {16, 2, "wav", true},
               {24, 1, "wav", false},   {24, 2, "wav", false},   {24, 2, "wavpcm", false},
               {16, 2, "wavpcm", true}, {24, 1, "wavpcm", true}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string p = Dir() + "/sox" + std::to_string(n++) + ".wav";
    // Makes 0.2 s of white noise at 22050 Hz, about 4410 frames, at the case's depth, channel
    // count and WAV variant.
    ASSERT_EQ(testenv::runCommand("sox -R -n -r 22050 -c " + std::to_string(c.channels) + " -b " +
                                  std::to_string(c.bits) + " -t " + c.type + " '" + p +
                                  "' synth 0.2 whitenoise vol 0.9 2>&1"),
              0);
    if (c.list) {
      // Insert a LIST chunk right before "data".
      Bytes b = ReadBytes(p);
      // Walks the chunks from offset 12, just past "RIFF", the size and "WAVE"; each chunk takes 8
      // header bytes plus its declared size, until "data" is found.
      size_t at = 12;
      while (std::memcmp(&b[at], "data", 4) != 0) at += 8 + Le32(b, at + 4);
      const Bytes list = ListChunk();
      b.insert(b.begin() + static_cast<long>(at), list.begin(), list.end());
      WriteBytes(p, b);
    }
    const std::vector<int32_t> ref = SoxSamples32(p);
    ASSERT_FALSE(ref.empty());
    AdvWaveFile f;
    ASSERT_TRUE(f.OpenRead(p)) << p;
    ASSERT_EQ(f.GetChannels(), c.channels);
    ASSERT_EQ(f.GetBits(), c.bits);
    ASSERT_EQ(f.GetRate(), 22050u);
    const int64_t frames = f.GetFrameCount();
    // The reader's frame count must equal sox's sample total divided by the channel count.
    ASSERT_EQ(frames * c.channels, static_cast<int64_t>(ref.size())) << p;
    std::vector<int32_t> a(static_cast<size_t>(frames)), b(a.size());
    if (c.channels == 2) {
      ASSERT_EQ(f.ReadBothInt(a.data(), b.data(), 0, frames), frames);
    } else {
      ASSERT_EQ(f.ReadChannelInt(0, a.data(), 0, frames), frames);
    }
    // The reader returns values at file depth while sox gives 32-bit ones. Multiplying by 2^shift
    // lifts them to sox's scale without left-shifting a negative value; e.g. a 24-bit value of 100
    // becomes 25600.
    const int shift = 32 - c.bits;
    for (int64_t i = 0; i < frames; ++i) {
      ASSERT_EQ(static_cast<int64_t>(a[static_cast<size_t>(i)]) * (1LL << shift),
                ref[static_cast<size_t>(i * c.channels)])
          << p << " frame " << i;
      if (c.channels == 2) {
        ASSERT_EQ(static_cast<int64_t>(b[static_cast<size_t>(i)]) * (1LL << shift),
                  ref[static_cast<size_t>(i * 2 + 1)])
            << p << " frame " << i;
      }
    }
    // A read from the middle, by depth, and into a narrower type.
    if (c.bits == 24) {
      int32_t mid[3];
      int16_t top[3];
      // Reads 3 frames from frame 5 of the last channel, once at file depth and once narrowed to
      // 16 bits. The narrowed values must equal the deep ones shifted right by 8.
      ASSERT_EQ(f.ReadChannelByDepth(c.channels - 1, mid, 5, 3), 3);
      ASSERT_EQ(f.ReadChannelShort(c.channels - 1, top, 5, 3), 3);
      for (int i = 0; i < 3; ++i) {
        // Frame f of channel ch sits at index f * channels + ch in sox's interleaved output.
        EXPECT_EQ(static_cast<int64_t>(mid[i]) << 8, ref[static_cast<size_t>((5 + i) * c.channels + c.channels - 1)]);
        EXPECT_EQ(top[i], mid[i] >> 8);
      }
    }
  }
}

TEST(AdvWaveFile, AcceptedLayoutsAndTheStrictReader) {
  Bytes frames = {1, 0, 2, 0, 3, 0, 4, 0};
  struct Case {
    uint32_t fmtSize;
    bool fact;
    bool list;
    int64_t offset;
    bool strictAccepts;
  } cases[] = {{16, false, false, 44, true}, {18, false, false, 46, false}, {16, true, false, 56, false},
               {18, true, false, 58, false}, {40, true, true, 102, false}};
  for (const Case& c : cases) {
    WavFileFields s;
    s.fmtSize = c.fmtSize;
    // 0xFFFE is the WAVE_FORMAT_EXTENSIBLE tag, used with the 40-byte fmt chunk; every other case
    // is plain PCM, tag 1.
    s.tag = c.fmtSize == 40 ? 0xFFFE : 1;
    s.fact = c.fact;
    if (c.list) s.before = ListChunk();
    s.data = frames;
    const std::string p = Dir() + "/layout.wav";
    WriteBytes(p, Build(s));
    AdvWaveFile f;
    ASSERT_TRUE(f.OpenRead(p)) << c.offset;
    EXPECT_EQ(f.GetDataOffset(), c.offset);
    EXPECT_EQ(f.GetFrameCount(), 4);
    int16_t out[10] = {};
    // Counts are clamped to the frames that remain: from frame 0 you get 4, from frame 3 you get
    // 1, and from frame 4 you get 0.
    EXPECT_EQ(f.ReadChannelShort(0, out, 0, 10), 4) << "10 frames asked of a 4-frame file";
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(f.ReadChannelShort(0, out, 3, 10), 1);
    EXPECT_EQ(f.ReadChannelShort(0, out, 4, 10), 0);
    EXPECT_EQ(f.ReadBothShort(out, out + 5, 0, 2), 0) << "one-channel file";
    CWaveFile strict;
    // CWaveFile accepts only the plain 44-byte layout, the first case.
    EXPECT_EQ(strict.OpenRead(p), c.strictAccepts) << c.offset;
  }
  Bytes notRiff = Build(WavFileFields{});
  // Only the 4-byte marker is changed. The open fails with InvalidFile, yet GetLastPath still
  // records the path tried.
  std::memcpy(notRiff.data(), "RIFX", 4);
  WriteBytes(Dir() + "/rifx.wav", notRiff);
  AdvWaveFile f;
  EXPECT_FALSE(f.OpenRead(Dir() + "/rifx.wav"));
  EXPECT_EQ(f.GetLastError(), WaveFileError::InvalidFile);
  EXPECT_EQ(f.GetLastPath(), Dir() + "/rifx.wav");
  EXPECT_FALSE(f.IsReading());
  EXPECT_FALSE(f.OpenRead(Dir() + "/missing.wav"));
  EXPECT_EQ(f.GetLastError(), WaveFileError::OpenFailed);
}

// Hostile headers: refused, or clamped to what the file holds; never a crash,
// a division by zero or a read past the data.
TEST(AdvWaveFile, HostileHeaders) {
  // 12 bytes at 2 bytes per mono 16-bit frame give 6 frames.
  const Bytes six(12, 0x11);  // 6 mono 16-bit frames
  struct Case {
    const char* name;
    WavFileFields fields;
    bool opens;
    int64_t frames;
  };
  // Starts from the default fields with those six frames and applies one change per case.
  auto with = [&](auto change) {
    WavFileFields s;
    s.data = six;
    change(s);
    return s;
  };
  // Declared data sizes larger than the file are clamped to the 6 frames present, and an odd size
  // of 7 bytes gives 7 / 2 = 3 whole frames. A chunk size of 0xFFFFFFF0 before the data points
  // past the end of the file, and that file is refused.
  Case cases[] = {
      {"channels 0", with([](WavFileFields& s) { s.channels = 0; }), false, 0},
      {"channels 3", with([](WavFileFields& s) { s.channels = 3; s.blockAlign = 6; }), false, 0},
      {"block align 0", with([](WavFileFields& s) { s.blockAlign = 0; }), false, 0},
      {"block align wrong", with([](WavFileFields& s) { s.blockAlign = 4; }), false, 0},
      {"bits 0", with([](WavFileFields& s) { s.bits = 0; s.blockAlign = 0; }), false, 0},
      {"bits 12", with([](WavFileFields& s) { s.bits = 12; }), false, 0},
      {"rate 0", with([](WavFileFields& s) { s.rate = 0; }), false, 0},
      {"float tag", with([](WavFileFields& s) { s.tag = 3; }), false, 0},
      {"extensible float", with([](WavFileFields& s) { s.tag = 0xFFFE; s.fmtSize = 40; s.pcmSubformat = false; }), false, 0},
      {"fmt size 8", with([](WavFileFields& s) { s.fmtSize = 8; }), false, 0},
      {"data size 0xFFFFFFFF", with([](WavFileFields& s) { s.declaredData = 0xFFFFFFFF; }), true, 6},
      {"data size past the file", with([](WavFileFields& s) { s.declaredData = 1000; }), true, 6},
      {"odd data size", with([](WavFileFields& s) { s.declaredData = 7; }), true, 3},
      {"huge chunk before data",
       with([](WavFileFields& s) {
         Tag(s.before, "JUNK");
         Put(s.before, 0xFFFFFFF0u, 4);
       }),
       false, 0},
  };
  for (const Case& c : cases) {
    const std::string p = Dir() + "/hostile.wav";
    WriteBytes(p, Build(c.fields));
    AdvWaveFile f;
    EXPECT_EQ(f.OpenRead(p), c.opens) << c.name;
    // A failed open leaves the frame count at 0, so the reads below must return 0.
    EXPECT_EQ(f.GetFrameCount(), c.frames) << c.name;
    std::vector<int16_t> out(100);
    EXPECT_EQ(f.ReadChannelShort(0, out.data(), 0, 100), c.frames) << c.name;
    // A negative start, a channel the file lacks, or a null buffer each return 0 frames.
    EXPECT_EQ(f.ReadChannelShort(0, out.data(), -1, 100), 0) << c.name;
    EXPECT_EQ(f.ReadChannelShort(5, out.data(), 0, 100), 0) << c.name;
    EXPECT_EQ(f.ReadChannelShort(0, nullptr, 0, 100), 0) << c.name;
    // The strict reader ignores the fmt size, so it may take more of these.
    CWaveFile strict;
    if (strict.OpenRead(p)) {
      std::vector<int32_t> s(100);
      // Whatever the strict reader accepts, it reports no more than the 6 frames actually present.
      EXPECT_LE(strict.GetSampleCount(), 6) << c.name;
      EXPECT_EQ(strict.ReadChannel16(0, s.data(), 100), strict.GetSampleCount()) << c.name;
    } else {
      EXPECT_EQ(strict.GetSampleCount(), 0) << c.name;
    }
  }
  // Truncated files of every length up to a whole header.
  const Bytes whole = Build(with([](WavFileFields&) {}));
  // Every prefix shorter than a whole header, including an empty file, is refused by both readers.
  for (size_t n = 0; n < 44; ++n) {
    WriteBytes(Dir() + "/short.wav", Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    AdvWaveFile f;
    CWaveFile g;
    EXPECT_FALSE(f.OpenRead(Dir() + "/short.wav")) << n;
    EXPECT_FALSE(g.OpenRead(Dir() + "/short.wav")) << n;
  }
}

// Files with many chunks before the data: walked once per file, the walk
// bounded. A file rewritten since is walked again, so its reads follow it.
namespace {
// Each JUNK chunk is a tag plus a zero size, so 8 bytes, and each one moves the data offset on by
// 8.
WavFileFields EmptyJunkChunks(int64_t chunks, const Bytes& data) {
  WavFileFields s;
  s.data = data;
  s.before.reserve(static_cast<size_t>(8 * chunks));
  for (int64_t i = 0; i < chunks; ++i) {
    Tag(s.before, "JUNK");
    Put(s.before, 0, 4);
  }
  return s;
}
}  // namespace

TEST(AdvWaveFile, ChunkWalksAreBoundedAndDoneOncePerFile) {
  Bytes data;
  // 50 mono 16-bit samples valued i * 300; the largest, 14700, fits in int16.
  for (int i = 0; i < 50; ++i) Put(data, static_cast<uint32_t>(i * 300), 2);
  // The fmt and data chunks count in the bound.
  struct Row {
    int64_t junk;
    bool opens;
  };
  // kMaxChunksBeforeData counts fmt and data too, so max - 2 JUNK chunks just fit and max - 1 is
  // refused.
  const Row rows[] = {{wavfile::kMaxChunksBeforeData - 2, true}, {wavfile::kMaxChunksBeforeData - 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.junk);
    const std::string p = Dir() + "/junk" + std::to_string(r.junk) + ".wav";
    WriteBytes(p, Build(EmptyJunkChunks(r.junk, data)));
    AdvWaveFile f;
    ASSERT_EQ(f.OpenRead(p), r.opens);
    if (!r.opens) continue;
    // 12 for the RIFF header, 24 for the fmt chunk (8 + 16), 8 per JUNK chunk, and 8 for the data
    // header.
    EXPECT_EQ(f.GetDataOffset(), 12 + 24 + 8 * r.junk + 8);
    std::vector<int16_t> out(50);
    ASSERT_EQ(f.ReadChannelShort(0, out.data(), 0, 50), 50);
    EXPECT_EQ(out[49], 49 * 300);
  }

  // Reads of one file after the first walk it no more; the file rewritten
  // with its data elsewhere is walked again and read from its new place.
  const std::string p = Dir() + "/again.wav";
  WriteBytes(p, Build(EmptyJunkChunks(1000, data)));
  // ChunkWalkCount is a process-wide counter, so five opens by separate objects adding a single
  // walk show the data location is remembered per file.
  const int64_t walks = wavfile::ChunkWalkCount();
  for (int i = 0; i < 5; ++i) {
    AdvWaveFile f;
    ASSERT_TRUE(f.OpenRead(p));
    EXPECT_EQ(f.GetDataOffset(), 12 + 24 + 8 * 1000 + 8);
  }
  EXPECT_EQ(wavfile::ChunkWalkCount() - walks, 1);
  Bytes other;
  // -i * 7 is stored through its low 16 bits and reads back as int16, e.g. -343 for i = 49.
  for (int i = 0; i < 50; ++i) Put(other, static_cast<uint32_t>(-i * 7), 2);
  WriteBytes(p, Build(EmptyJunkChunks(3, other)));
  AdvWaveFile f;
  ASSERT_TRUE(f.OpenRead(p));
  // After the rewrite the offset is recomputed, 12 + 24 + 24 + 8 = 68, rather than taken from the
  // earlier walk.
  EXPECT_EQ(f.GetDataOffset(), 12 + 24 + 8 * 3 + 8);
  std::vector<int16_t> out(50);
  ASSERT_EQ(f.ReadChannelShort(0, out.data(), 0, 50), 50);
  EXPECT_EQ(out[49], -49 * 7);
}

// A file being written can be read by another object: it sees the frames up
// to the last flush, and all of them after the close.
TEST(AdvWaveFile, ReadWhileWriting) {
  const std::string p = Dir() + "/live.wav";
  AdvWaveFile w(2, 48000, 16);
  ASSERT_TRUE(w.OpenWrite(p));
  std::vector<int32_t> a(4800, 7), b(4800, -7);
  int64_t flushed = 0;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(w.WriteSamples16(0, a.data(), 4800));
    ASSERT_TRUE(w.WriteSamples16(1, b.data(), 4800));
    AdvWaveFile r;
    ASSERT_TRUE(r.OpenRead(p));
    // A reader sees only flushed data: bytes on disk past the 44-byte header, at 4 bytes per
    // stereo 16-bit frame. The header must therefore be kept current at each flush.
    EXPECT_EQ(r.GetFrameCount() * 4, w.GetFileLength() - 44);
    EXPECT_GE(r.GetFrameCount(), flushed);
    flushed = r.GetFrameCount();
  }
  EXPECT_GT(flushed, 0);
  // Fewer than all 144000 frames are visible before the close, so some frames are still buffered.
  EXPECT_LT(flushed, 30 * 4800);
  ASSERT_TRUE(w.CloseWrite());
  AdvWaveFile r;
  ASSERT_TRUE(r.OpenRead(p));
  EXPECT_EQ(r.GetFrameCount(), 30 * 4800);
  std::vector<double> x(10), y(10);
  // Starting 5 frames before the end and asking for 10 gives 5 frames; the doubles are at sample
  // scale, 7.0 and -7.0.
  EXPECT_EQ(r.ReadBothDouble(x.data(), y.data(), 30 * 4800 - 5, 10), 5);
  EXPECT_EQ(x[4], 7.0);
  EXPECT_EQ(y[4], -7.0);
}

TEST(AdvWaveFile, WriteToFullDiskIsReported) {
  LogCapture log("files");
  AdvWaveFile f;
  // Every write to /dev/full fails with ENOSPC, so OpenWrite fails while writing the header. The
  // logged line ends with that error's text.
  EXPECT_FALSE(f.OpenWrite("/dev/full"));
  EXPECT_EQ(LogCapture::Lines(),
            std::vector<std::string>{"files: /dev/full: cannot write the WAV header: No space left on device"});
  EXPECT_EQ(f.GetLastError(), WaveFileError::WriteFailed);
  EXPECT_FALSE(f.IsWriting());
}

// A flush the file system refuses part-way (a file size limit here) is
// reported; the file keeps a valid header over the frames that reached it.
TEST(AdvWaveFile, FailedFlushKeepsAValidFile) {
  const std::string p = Dir() + "/limited.wav";
  // The size limit and the ignored SIGXFSZ apply only to the forked child. With the signal
  // ignored, a write past the limit returns an error instead of ending the process. Exit codes 10
  // to 14 name the check that failed.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      300001, 300001
    };
    setrlimit(RLIMIT_FSIZE, &lim);
    AdvWaveFile f(2, 48000, 16);
    if (!f.OpenWrite(p)) _exit(10);
    std::vector<int32_t> a(1000, 5), b(1000, 6);
    bool failed = false;
    // 200 pairs of 1000 frames would need 800000 data bytes, well past the 300001-byte limit, so
    // some write must fail.
    for (int i = 0; i < 200 && !failed; ++i) failed = !f.WriteSamples16(0, a.data(), 1000) || !f.WriteSamples16(1, b.data(), 1000);
    if (!failed) _exit(11);
    if (f.GetLastError() != WaveFileError::WriteFailed) _exit(12);
    // After a failed flush, later writes and CloseWrite keep reporting failure.
    if (f.WriteSamples16(0, a.data(), 1000) && f.WriteSamples16(1, b.data(), 1000)) _exit(13);
    if (f.CloseWrite()) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const Bytes b = ReadBytes(p);
  ASSERT_LE(b.size(), 300001u);
  const uint32_t data = Le32(b, 40);
  // The data size in the header covers only whole 4-byte frames that fit within the file.
  EXPECT_EQ(data % 4, 0u);
  EXPECT_LE(44 + data, b.size());
  EXPECT_GT(data, 0u);
  EXPECT_EQ(SoxParams(p), "2 48000 16 " + std::to_string(data / 4));
  const std::vector<int32_t> s = SoxSamples32(p);
  ASSERT_EQ(s.size(), data / 2);
  // 16-bit samples come back from sox as one value each, hence data / 2. The last one is right
  // channel 6 << 16, so the file ends on a complete frame.
  EXPECT_EQ(s.back(), 6 << 16);
}

// A writer killed mid-stream leaves a file that sox reads up to the last flush.
TEST(AdvWaveFile, KilledWriterLeavesReadableFile) {
  const std::string p = Dir() + "/killed.wav";
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipefd[0]);
    AdvWaveFile f(2, 48000, 16);
    if (!f.OpenWrite(p)) _exit(1);
    std::vector<int32_t> a(4800), b(4800);
    int64_t k = 0;
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < 4800; ++j, ++k) {
        a[static_cast<size_t>(j)] = static_cast<int32_t>(k % 20000);
        b[static_cast<size_t>(j)] = -static_cast<int32_t>(k % 20000);
      }
      f.WriteSamples16(0, a.data(), 4800);
      f.WriteSamples16(1, b.data(), 4800);
    }
    // Tell the parent how many bytes reached the file, then wait to be killed.
    const int64_t flushed = f.GetFileLength() - 44;
    // The pipe carries the data bytes on disk, file length minus the 44-byte header, to the parent
    // before the SIGKILL, which skips CloseWrite and every destructor.
    if (write(pipefd[1], &flushed, sizeof flushed) != sizeof flushed) _exit(2);
    for (;;) pause();
  }
  close(pipefd[1]);
  int64_t flushed = -1;
  ASSERT_EQ(read(pipefd[0], &flushed, sizeof flushed), static_cast<ssize_t>(sizeof flushed));
  close(pipefd[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(flushed, 0);
  // All 40 writes of 4800 frames would be 768000 bytes.
  ASSERT_LT(flushed, 40 * 4800 * 4) << "some frames were still in the buffer";
  EXPECT_EQ(SoxParams(p), "2 48000 16 " + std::to_string(flushed / 4));
  const std::vector<int32_t> s = SoxSamples32(p);
  ASSERT_EQ(static_cast<int64_t>(s.size()), flushed / 2);
  // Checks every 997th frame, against the same pattern as the writer with k % 20000.
  for (int64_t i = 0; i < flushed / 4; i += 997) {
    ASSERT_EQ(s[static_cast<size_t>(2 * i)], static_cast<int32_t>((i % 20000) << 16)) << i;
    ASSERT_EQ(s[static_cast<size_t>(2 * i + 1)], static_cast<int32_t>(-(i % 20000) * 65536)) << i;
  }
}

// Samples that would take a file past its size limit are refused whole; the
// file stays valid and the writer goes on taking samples that fit.
TEST(PcmWriter, RefusesWritesPastTheLimit) {
  const std::string p = Dir() + "/limit.wav";
  wavfile::PcmWriter w(4000);
  CWaveFormat fmt;
  fmt.SetPcm(2, 8000, 16);
  ASSERT_TRUE(w.Open(p, fmt, false));
  std::vector<int32_t> a(600, 1);
  // Each 600-frame stereo pair is 2400 data bytes. With 4000 passed to the constructor, a second
  // pair (4800) is refused, while 400 more frames bringing the data to exactly 4000 are accepted.
  EXPECT_TRUE(w.Write16(0, a.data(), 600));
  EXPECT_TRUE(w.Write16(1, a.data(), 600));
  EXPECT_FALSE(w.Write16(0, a.data(), 600)) << "the pair would pass the limit";
  EXPECT_EQ(w.LastError(), WaveFileError::SizeLimit);
  EXPECT_FALSE(w.Write16(1, a.data(), 600)) << "its channel 0 was refused";
  // A count of 2^62 frames is refused before any buffer is sized for it.
  EXPECT_FALSE(w.Write16(0, a.data(), int64_t{1} << 62)) << "no huge allocation";
  EXPECT_TRUE(w.Write16(0, a.data(), 400));
  EXPECT_TRUE(w.Write16(1, a.data(), 400));
  EXPECT_FALSE(w.Write16(1, a.data(), 1)) << "channel 1 without channel 0";
  // A channel-1 write must match the count of the pending channel-0 write.
  EXPECT_FALSE(w.Write16(0, a.data(), 2) && w.Write16(1, a.data(), 3)) << "counts differ";
  ASSERT_TRUE(w.Close());
  // 600 + 400 = 1000 frames; no refused or unmatched write reached the file.
  EXPECT_EQ(PythonWaveParams(p), "2 2 8000 1000\n");
}
