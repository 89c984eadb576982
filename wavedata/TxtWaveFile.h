#pragma once
// Text waveform files: three header lines ("通道数N", "采样率R", "长度L") and one
// line per sample ("v" or "v1,v2"), written in GBK (code page 936) with CRLF
// line ends; read with CRLF or LF. Also the small text-file helpers the
// waveform export writers share.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TxtWaveHeader {
  int32_t channels = 1;
  int32_t rate = 0;
};

// Write a one- or two-channel file (the channel count written is the one the
// function writes, 1 or 2). False when the file cannot be written completely.
bool WriteTxtWave1(const std::string& path, const TxtWaveHeader& header, const int32_t* samples, int64_t count);
bool WriteTxtWave2(int64_t count, const int32_t* first, const TxtWaveHeader& header, const std::string& path,
                   const int32_t* second);

// Every reader takes the file once from its start, in pieces: what the
// header claims never sizes an allocation, and a line of any length costs
// no more memory than a short one.

// Reads the header: line 1 exactly "通道数1" or "通道数2", line 2 "采样率" and a
// rate from 1 to the int32 maximum, line 3 "长度" and a length from 0 to what
// the file can hold (numbers read like atoi, with overflow detected on every
// digit). False, with nothing returned, otherwise.
bool ReadTxtWaveHeader(const std::string& path, int32_t* channels, int32_t* rate, int64_t* length);

// Reads `count` sample lines after the header into first (and second, for a
// two-channel file; a line without a comma gives 0 and the whole line).
// Numbers read like atoi (text that is no number reads 0) but a number out of
// the int32 range fails. False when the header is refused, when a two-channel
// file meets a null second array, or when the file holds fewer than count
// lines; the arrays are then zero past the lines read.
bool ReadTxtWaveData(const std::string& path, int64_t count, int32_t* first, int32_t* second);

// A header as read: channel count, sample rate, length (lines of samples).
struct TxtWaveInfo {
  int32_t channels = 0;
  int32_t rate = 0;
  int64_t length = 0;
};
// Reads a whole file in one pass: the header, checked as ReadTxtWaveHeader
// does, goes to onHeader (may be empty; false from it refuses the file),
// then the header's length of sample lines, read as ReadTxtWaveData reads
// them, fill first (and second for a two-channel file, which needs it),
// the arrays growing with the lines read. False when the header is refused
// or the file holds fewer lines than its length; the arrays then hold what
// was read.
bool ReadTxtWave(const std::string& path, const std::function<bool(const TxtWaveInfo&)>& onHeader,
                 std::vector<int32_t>* first, std::vector<int32_t>* second);

namespace textfile {
// UTF-8 <-> GBK (code page 936) through iconv. Empty on a conversion failure.
std::string GbkFromUtf8(const std::string& utf8);
std::string Utf8FromGbk(const std::string& gbk);
// Creates (replaces) the file and writes all of data; false on any failure.
bool WriteAll(const std::string& path, std::string_view data);

// A text file written in pieces: the caller appends with Append, or writes
// up to kRoom bytes at End() and hands back where it stopped with SetEnd,
// and calls FlushWhenFull after each item (End() has kRoom bytes of room
// after Open, Append and FlushWhenFull); a full piece goes to the file and
// the buffer is reused, so a file of any size costs one piece of memory.
class ChunkedFile {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;
  static constexpr size_t kRoom = 4096;
  ChunkedFile() = default;
  ~ChunkedFile();
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;

  // Creates (replaces) the file; false when it cannot be created.
  bool Open(const std::string& path);
  void Append(std::string_view text);
  char* End() { return m_data.get() + m_used; }
  void SetEnd(char* end) { m_used = static_cast<size_t>(end - m_data.get()); }
  void FlushWhenFull() {
    if (m_used >= kPiece) Flush();
  }
  // Writes the rest and closes; false when any byte did not reach the file.
  bool Close();

 private:
  void Flush();

  FILE* m_file = nullptr;
  std::string m_path;
  std::unique_ptr<char[]> m_data;  // kPiece + kRoom bytes
  size_t m_used = 0;
  bool m_ok = true;
};
// Runs f; an exception (out of memory on a huge file) becomes false.
template <typename F>
bool NoThrow(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return false;
  }
}
}  // namespace textfile
