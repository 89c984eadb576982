#pragma once
// Text waveform files as the peers read them: the header through iconv
// (GBK to UTF-8), the samples through numpy's loadtxt, and the line ends
// checked byte by byte (every line ends in CRLF, the last one too).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnv.h"

namespace grabfiles {

struct PeerFile {
  bool ok = false;
  std::string header;  // the three header lines, UTF-8, joined with '\n'
  bool crlf = false;   // every line ends in "\r\n"
  std::vector<std::vector<int32_t>> columns;
};

inline PeerFile ReadWithPeers(const std::string& path) {
  PeerFile f;
  std::string out;
  if (testenv::runCommand("head -n 3 '" + path + "' | iconv -f GBK -t UTF-8 | tr -d '\\r'", &out) != 0) return f;
  f.header = out;
  const std::string bin = path + ".peer";
  const std::string script =
      "import sys, numpy as np\n"
      "p, out = sys.argv[1], sys.argv[2]\n"
      "data = open(p, 'rb').read()\n"
      "print(int(data.endswith(b'\\r\\n') and data.count(b'\\n') == data.count(b'\\r\\n')))\n"
      "a = np.loadtxt(p, skiprows=3, delimiter=',', dtype=np.int64, ndmin=2, encoding='gbk')\n"
      "print(a.shape[0], a.shape[1] if a.shape[0] else 0)\n"
      "a.T.astype('<i4').tofile(out)\n";
  const std::string py = testenv::makeTempDir("peer") + "/read.py";
  std::ofstream(py) << script;
  out.clear();
  if (testenv::runCommand("/usr/bin/python3 '" + py + "' '" + path + "' '" + bin + "'", &out) != 0) return f;
  int crlf = 0;
  int64_t rows = 0, cols = 0;
  if (std::sscanf(out.c_str(), "%d %ld %ld", &crlf, &rows, &cols) != 3) return f;
  f.crlf = crlf == 1;
  std::ifstream in(bin, std::ios::binary);
  f.columns.assign(static_cast<size_t>(cols), std::vector<int32_t>(static_cast<size_t>(rows)));
  for (auto& c : f.columns) in.read(reinterpret_cast<char*>(c.data()), static_cast<std::streamsize>(rows * 4));
  std::filesystem::remove(bin);
  f.ok = static_cast<bool>(in) || rows == 0;
  return f;
}

inline std::string Header(int channels, int rate, int64_t length) {
  return "通道数" + std::to_string(channels) + "\n采样率" + std::to_string(rate) + "\n长度" + std::to_string(length) +
         "\n";
}

// The .txt files of a folder, by name.
inline std::vector<std::string> TxtFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".txt") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace grabfiles
