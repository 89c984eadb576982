#pragma once
// FIR and IIR filters loaded from the filter-design program's ".fdd" files:
// the design parameters and coefficients, filtering of an int32 block in place
// and the coefficients written as C source text. A filter is shared by the
// filter list and every view that filters through it (std::shared_ptr).
//
// ".fdd" files are little-endian without padding:
//   FIR: "FIR", band u8 (0-3), window i32, fs i32, f1..f4 i32, N i32, N doubles.
//   IIR: "IIR", band u8 (1-4), transform u8, approximation u8, fs i32,
//        p1..p6 i32, a kept double, gain double, N i32, then the sections:
//        per section, per coefficient k = 0..m, b[k] then a[k] (doubles).
// Every header field is checked against the file size before anything is
// allocated; a file that does not hold exactly what its header announces (or
// more) is refused and the filter keeps its former numbers; so is an IIR file
// of an order above CIirFilter::kMaxOrder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum FilterBandType : int32_t {
  FilterLowPass = 0,
  FilterHighPass = 1,
  FilterBandPass = 2,
  FilterBandStop = 3,
};

enum IirApproximation : int32_t {
  IirButterworth = 0,
  IirChebyshev1 = 1,
  IirChebyshev2 = 2,
  IirElliptic = 3,
  IirBessel = 4,
};

enum IirTransform : int32_t {
  IirImpulseInvariance = 0,  // parallel sections
  IirBilinear = 1,           // cascaded sections
};

// The file kinds that ProbeFilterFileType reports.
constexpr int kFilterFileUnknown = 0;
constexpr int kFilterFileFir = 1;
constexpr int kFilterFileIir = 2;

// The message shown for a file of another kind.
extern const char* const kFilterFormatErrorText;  // "文件格式错误！"

// Reads the first 3 bytes: "FIR" 1, "IIR" 2; any other tag shows
// "文件格式错误！" and gives 0. A file that cannot be opened gives 0 silently.
int ProbeFilterFileType(const std::string& path);

// The tool-tip text of a filter file: path, size line, creation date (birth
// time where the file system keeps one, else the modification time), CR LF
// lines. False when the file's status cannot be read.
bool FormatFileInfo(const std::string& path, std::string& text);

// A filter's name: the text after the last '/' of its path (the whole path
// when there is none).
std::string FilterNameFromPath(const std::string& path);

// The bytes of a filter file as the readers see them.
class FddByteSource {
 public:
  virtual ~FddByteSource() = default;
  virtual int64_t Size() const = 0;
  // Reads exactly n bytes from the current position; false when short.
  virtual bool Read(void* dst, size_t n) = 0;
};

// The bytes of a filter file held in memory (not owned).
class FddMemorySource final : public FddByteSource {
 public:
  FddMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  int64_t Size() const override { return static_cast<int64_t>(m_size); }
  bool Read(void* dst, size_t n) override;
  size_t BytesRead() const { return m_pos; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

class CBasicFilter {
 public:
  CBasicFilter() = default;
  virtual ~CBasicFilter() = default;
  CBasicFilter(const CBasicFilter&) = delete;
  CBasicFilter& operator=(const CBasicFilter&) = delete;

  virtual int32_t GetDenominatorOrder() const = 0;
  virtual int32_t GetDesignOrder() const = 0;
  virtual double GetGain() const = 0;
  virtual int32_t GetPolynomialDegree() const = 0;

  // Writes the coefficients as C source text; 'f' fixed notation, any other
  // letter exponent notation; multiplier 1 writes doubles, any other value
  // the coefficients times the multiplier. False when the file cannot be written.
  virtual bool ExportText(const std::string& path, int width, int precision, char letter, int multiplier) const;
  // The same text, built in memory.
  virtual std::string FormatText(int width, int precision, char letter, int multiplier) const = 0;

  // Writes the filter's file; false when it cannot be created or written.
  virtual bool Save(const std::string& path) const;
  // Path and name := the argument; reads the file. A file of another kind
  // shows "文件格式错误！"; any failure returns false and keeps the numbers.
  bool Load(const std::string& path);
  // Reads the filter from bytes (tag included); false and unchanged when they
  // are not a whole file of this kind. Shows no message.
  virtual bool LoadFrom(FddByteSource& src) = 0;
  // The file's bytes.
  virtual std::vector<uint8_t> Serialize() const = 0;

  virtual int32_t GetFs() const = 0;
  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetPath() const { return m_path; }
  void SetPath(const std::string& path) { m_path = path; }
  virtual int32_t GetBandType() const = 0;  // FilterBandType
  int32_t GetSampleRate() const { return GetFs(); }
  virtual int32_t GetEdgeFrequency1() const = 0;
  virtual int32_t GetEdgeFrequency2() const = 0;
  virtual int32_t GetEdgeFrequency3() const = 0;
  virtual int32_t GetEdgeFrequency4() const = 0;
  virtual int32_t GetOrder() const = 0;
  virtual int32_t GetDesignKind() const = 0;
  virtual int32_t GetTransform() const = 0;

  // Filters the block in place, each call from a zero state; results are
  // truncated toward zero and saturated to int32. False, with the block
  // unchanged, when the filter cannot filter it (no work memory, an IIR
  // filter without sections): the block then is not filtered.
  virtual bool Apply(int32_t* samples, int64_t count) const = 0;

 protected:
  // The band line of the C text (step 4) from the band code 0-3.
  std::string FormatBandLine(int32_t band) const;

 private:
  virtual const char* Tag() const = 0;

  std::string m_name;
  std::string m_path;
};

class CFirFilter : public CBasicFilter {
 public:
  static constexpr int64_t kHeaderSize = 32;

  CFirFilter() = default;

  int32_t GetDenominatorOrder() const override { return 0; }
  int32_t GetDesignOrder() const override { return m_n; }
  double GetGain() const override { return 1.0; }
  int32_t GetPolynomialDegree() const override { return m_n - 1; }
  std::string FormatText(int width, int precision, char letter, int multiplier) const override;
  bool LoadFrom(FddByteSource& src) override;
  std::vector<uint8_t> Serialize() const override;
  int32_t GetFs() const override { return m_fs; }
  int32_t GetBandType() const override { return m_band; }
  int32_t GetEdgeFrequency1() const override { return m_f[0]; }
  int32_t GetEdgeFrequency2() const override { return m_f[1]; }
  int32_t GetEdgeFrequency3() const override { return m_f[2]; }
  int32_t GetEdgeFrequency4() const override { return m_f[3]; }
  int32_t GetOrder() const override { return m_n; }
  int32_t GetDesignKind() const override { return m_window; }
  int32_t GetTransform() const override { return 0xFF; }
  bool Apply(int32_t* samples, int64_t count) const override;

  // Sets the design (for writing files); false when the band is not 0-3.
  bool SetDesign(uint8_t band, int32_t window, int32_t fs, const int32_t (&f)[4], std::vector<double> h);
  const std::vector<double>& Coefficients() const { return m_h; }

 private:
  const char* Tag() const override { return "FIR"; }

  uint8_t m_band = 0;
  int32_t m_window = 0;
  int32_t m_fs = 0;
  int32_t m_f[4] = {0, 0, 0, 0};
  int32_t m_n = 0;
  std::vector<double> m_h;
};

class CIirFilter : public CBasicFilter {
 public:
  static constexpr int64_t kHeaderSize = 54;
  // The largest order a filter may have, far above any design that is stable
  // in double precision. A file of a higher order is refused as a damaged one
  // is, so that no filter file can make the filtering of a block hold up the
  // calculation pipeline.
  static constexpr int32_t kMaxOrder = 256;

  CIirFilter() = default;

  // Section layout of a stored band (1-4) and order: m coefficients + 1 per
  // section and the section count; false for another band or an order outside
  // 0 to kMaxOrder.
  static bool SectionLayout(int32_t storedBand, int32_t order, int& m, int& sections);

  int32_t GetDenominatorOrder() const override { return m_n; }
  int32_t GetDesignOrder() const override { return m_n; }
  double GetGain() const override { return m_gain; }
  int32_t GetPolynomialDegree() const override;
  std::string FormatText(int width, int precision, char letter, int multiplier) const override;
  bool LoadFrom(FddByteSource& src) override;
  std::vector<uint8_t> Serialize() const override;
  int32_t GetFs() const override { return m_fs; }
  int32_t GetBandType() const override { return static_cast<int32_t>(m_band) - 1; }
  int32_t GetEdgeFrequency1() const override { return m_p[0]; }
  int32_t GetEdgeFrequency2() const override { return m_p[1]; }
  int32_t GetEdgeFrequency3() const override { return m_p[2]; }
  int32_t GetEdgeFrequency4() const override { return m_p[3]; }
  int32_t GetOrder() const override { return m_n; }
  int32_t GetDesignKind() const override { return m_approximation; }
  int32_t GetTransform() const override { return m_transform; }
  bool Apply(int32_t* samples, int64_t count) const override;

  // Sets the design (for writing files). band is the stored code 1-4; b and a
  // hold the sections one after the other, ascending powers, (m + 1) each.
  // False when the band, order, transform, approximation or array sizes do
  // not fit.
  bool SetDesign(uint8_t storedBand, uint8_t transform, uint8_t approximation, int32_t fs, const int32_t (&p)[6],
                 double gain, int32_t order, std::vector<double> b, std::vector<double> a);
  int SectionOrder() const { return m_m; }
  int SectionCount() const { return m_sections; }
  const std::vector<double>& Numerators() const { return m_b; }
  const std::vector<double>& Denominators() const { return m_a; }

  // The sections expanded into one transfer function in ascending powers of z,
  // the gain folded into the numerator; false when it cannot be expanded.
  bool Expand(std::vector<double>& num, std::vector<double>& den) const;

 private:
  const char* Tag() const override { return "IIR"; }

  uint8_t m_band = 0;
  uint8_t m_transform = 0;
  uint8_t m_approximation = 0;
  int32_t m_fs = 0;
  int32_t m_p[6] = {0, 0, 0, 0, 0, 0};
  double m_kept = 1.0;
  double m_gain = 1.0;
  int32_t m_n = 0;
  int m_m = 0;
  int m_sections = 0;
  std::vector<double> m_b;
  std::vector<double> m_a;
};

// Creates the filter of a file's kind and loads it; null when the file is of
// no known kind or fails to load (the caller lists only filters that loaded).
std::shared_ptr<CBasicFilter> LoadFilterFile(const std::string& path);
