// The export dialogs driven by clicks and keys: each file kind is read back
// by its peer (sox, srec_cat, the C compiler) and must hold exactly the
// samples the preview shows; refused settings write nothing, a failed write
// leaves nothing under the chosen name, and the preview sits at the left.

#include "generator/CHsfGenFileDlg.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "TestEnv.h"
#include "WaveDialogDriver.h"
#include "app/CClrListCtrl.h"
#include "framework/DialogService.h"
#include "framework/WinMessage.h"
#include "generator/CHsfFileProperty.h"
#include "generator/CHsfFileSaveDlg.h"
#include "generator/CHsfGenFilePlotDlg.h"
#include "platform/MessageBox.h"
#include "plot/AdvPlot.h"
#include "wavedata/plotpoints.h"

namespace {

using namespace wavedlg;
using Samples = std::vector<int32_t>;

// The file dialog of the recording service, with a hook that sets the
// options under the file list as the user would before confirming.
class OptionDialogs : public RecordingDialogService {
 public:
  // Set by a test to pick the save options it needs; it runs only when the request carries an
  // extra options widget, and always before the recorded service hands back the file name the test
  // queued.
  std::function<void(QWidget* extra)> options;
  FileDialogResult GetFile(const FileDialogRequest& r) override {
    if (options && r.extra) options(r.extra);
    return RecordingDialogService::GetFile(r);
  }
};

// The pane standing in as the dialog's parent: counts WM_DATA_FILE_SAVED.
class SavedCounter : public QWidget {
 public:
  // How many times the dialog told its parent that a data file was saved; the tests expect 1 after
  // a good write and 0 after a failed one.
  int saved = 0;
  bool event(QEvent* e) override {
    // The message is counted and then consumed, so the base handler never sees it; every other
    // event goes on to QWidget as usual.
    if (WinMessage* m = AsWinMessage(e); m && m->message() == WM_DATA_FILE_SAVED) return ++saved, true;
    return QWidget::event(e);
  }
};

// Picks an item with the mouse in the combo's list.
void Select(QComboBox* combo, int index) {
  // The list is opened, the item is scrolled into view so its rectangle lies inside the viewport,
  // and it is clicked at its centre; each wait records a failure instead of hanging if the popup
  // never shows or never closes.
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  EXPECT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
  const QModelIndex item = view->model()->index(index, 0);
  view->scrollTo(item);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
  EXPECT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }));
}

// One row of the wave list as the user types it: frequency, peak and phase are typed as text,
// while kind and mode are item indexes in their combos; mode 0 and phase "0" are the defaults.
struct Row {
  int kind;  // index in the kind combo
  const char* frequency;
  const char* peak;
  int mode = 0;
  const char* phase = "0";
};

// One export dialog with everything it reports to; dlg is declared last so it is destroyed first,
// before the pane it was given and the recorders it may still call.
struct ExportRig {
  RecordingMessageBoxHandler boxes;
  OptionDialogs dialogs;
  SavedCounter pane;
  std::string dir = testenv::makeTempDir("export");
  std::unique_ptr<CHsfGenFileDlg> dlg;

  // The command picks the file kind, and the temporary folder is passed in as the starting folder;
  // waiting until the window is exposed lets the clicks and keys that follow reach it.
  explicit ExportRig(int command) {
    dlg.reset(NewHsfExportDialog(command, QString::fromStdString(dir), nullptr, &pane));
    dlg->show();
    (void)QTest::qWaitForWindowExposed(dlg.get());
  }
  // Looks up the dialog's control with this numeric id, cast to the widget type the caller names.
  template <typename W>
  W* C(int id) {
    return Ctrl<W>(dlg.get(), id);
  }
  void Type(int id, const char* text) { TypeInto(dlg.get(), id, QString::fromUtf8(text)); }
  // Fills the editor fields in this order and then clicks the add button, so a row holds exactly
  // the values given here; a refused value shows a message box, and tests read it from boxes.
  void Add(const Row& r) {
    Select(C<QComboBox>(CWaveListDlg::IDC_KIND), r.kind);
    Type(CWaveListDlg::IDC_FREQUENCY, r.frequency);
    Type(CWaveListDlg::IDC_PEAK, r.peak);
    Type(CWaveListDlg::IDC_PHASE, r.phase);
    Select(C<QComboBox>(CWaveListDlg::IDC_MODE), r.mode);
    Click(dlg.get(), CWaveListDlg::IDC_ADD);
  }
  // Takes an index in the width combo, not a bit count: on the HEX and C array dialogs 0, 1 and 2
  // are 8, 16 and 32 bits, and on the MIF dialog an index is the width minus 8.
  void Width(int index) { Select(C<QComboBox>(CHsfGenFileDlg::IDC_BITS), index); }
  void Generate() { Click(dlg.get(), CHsfGenFileDlg::IDC_GENERATE); }
  // The path is queued before the click because the save button asks the file dialog for a name at
  // once; the path comes back even when the write then fails.
  std::string Save(const std::string& name) {
    const std::string path = dir + "/" + name;
    dialogs.QueueFile(QString::fromStdString(path));
    Click(dlg.get(), CHsfGenFileDlg::IDC_SAVE);
    return path;
  }
  bool SaveEnabled() { return C<QPushButton>(CHsfGenFileDlg::IDC_SAVE)->isEnabled(); }
  // Hidden files are listed too, so a leftover temporary file of any name would show up in the
  // count.
  QStringList Files() { return QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden); }
};

// The samples the preview holds: one pixel column per sample.
Samples PreviewSamples(CHsfGenFilePlotDlg* preview) {
  Samples out;
  if (!preview) return out;
  const double n = static_cast<double>(preview->Tracks().GetTrackLength("预览"));
  plotpoints pts(static_cast<int32_t>(n));
  pts.xmin = 0;
  pts.xmax = n;
  lineattribute attr;
  if (!preview->Tracks().GetPlotPoints("预览", &pts, &attr)) return out;
  for (int32_t i = 0; i < pts.len; ++i) {
    EXPECT_EQ(pts.mins[i], pts.maxs[i]) << "one sample per column at " << i;
    out.push_back(static_cast<int32_t>(pts.mins[i]));
  }
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Standard error is merged into the output, so a failing command prints its complaint in the
// failure message; the output is returned even when the command fails.
std::string Shell(const std::string& command) {
  std::string out;
  EXPECT_EQ(testenv::runCommand(command + " 2>&1", &out), 0) << command << "\n" << out;
  return out;
}

// The words of a big-endian (HEX) or little-endian (srec_cat's MIF) image.
Samples Words(const std::vector<uint8_t>& b, int bytes, bool bigEndian) {
  Samples out;
  for (size_t i = 0; i + bytes <= b.size(); i += bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) {
      const uint32_t byte = b[i + (bigEndian ? k : bytes - 1 - k)];
      v = (v << 8) | byte;
    }
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

// Keeps only the low bits, as a two's complement file holds them: -1 at 10 bits becomes 1023, and
// -100 becomes 924; 32 bits and wider keep everything, which also avoids shifting by the full
// width.
Samples Masked(const Samples& s, int bits) {
  Samples out;
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  for (int32_t v : s) out.push_back(static_cast<int32_t>(static_cast<uint32_t>(v) & mask));
  return out;
}

}  // namespace

// Each command goes through the pane's own factory, and each dialog is shown modally; the queued
// callback checks the defaults while the dialog is open and then rejects it.
TEST(CHsfGenFileDlg, EachGenerateCommandOfThePaneOpensItsDialogWithItsDefaults) {
  struct Case {
    int command;
    const char *rate, *points, *offset, *peak, *frequency;
    int widths;
    const char* width;
  } cases[] = {
      {CHsfFileProperty::ID_GENERATE_WAV, "48000", "48000", "127", "100", "1000", 2, "8"},
      {CHsfFileProperty::ID_GENERATE_HEX, "1024", "1024", "511", "511", "1", 3, "16"},
      {CHsfFileProperty::ID_GENERATE_MIF, "1024", "1024", "511", "511", "1", 25, "10"},
      {CHsfFileProperty::ID_GENERATE_TXT, "1024", "1024", "511", "511", "1", 3, "16"},
  };
  RecordingDialogService dialogs;
  CHsfFileProperty pane;  // its own factory
  for (const Case& c : cases) {
    // The callback keeps a reference to this case, so it has to run during the OnGenerateKind call
    // below, before the loop moves on to the next case.
    dialogs.QueueModal([&c](QDialog* d) {
      auto text = [d](int id) { return Ctrl<QLineEdit>(d, id)->text().toStdString(); };
      EXPECT_EQ(d->windowTitle(), "波形数据生成");
      EXPECT_EQ(text(CHsfGenFileDlg::IDC_RATE), c.rate);
      EXPECT_EQ(text(CHsfGenFileDlg::IDC_POINTS), c.points);
      EXPECT_EQ(text(CHsfGenFileDlg::IDC_OFFSET), c.offset);
      EXPECT_EQ(text(CWaveListDlg::IDC_PEAK), c.peak);
      EXPECT_EQ(text(CWaveListDlg::IDC_FREQUENCY), c.frequency);
      auto* widths = Ctrl<QComboBox>(d, CHsfGenFileDlg::IDC_BITS);
      EXPECT_EQ(widths->count(), c.widths);
      EXPECT_EQ(widths->currentText().toStdString(), c.width);
      EXPECT_FALSE(Ctrl<QPushButton>(d, CHsfGenFileDlg::IDC_GENERATE)->isEnabled()) << "no rows yet";
      EXPECT_FALSE(Ctrl<QPushButton>(d, CHsfGenFileDlg::IDC_SAVE)->isEnabled()) << "nothing generated";
      return int(QDialog::Rejected);
    });
    pane.OnGenerateKind(c.command);
  }
  // One modal dialog per command, four in all, proves that each command opened its dialog.
  EXPECT_EQ(dialogs.ModalDialogs().size(), 4u);
}

// The chunked writes of long files (128000 samples at 16 bits; 256000 per
// channel at 8-bit stereo) hold every sample in order on every channel.
TEST(CHsfGenFileDlg, WavIsReadBySoxWithExactlyThePreviewsSamples) {
  QV_REQUIRE_PEER(testenv::haveProgram("sox"), "sox");
  struct Case {
    int width;  // combo index
    const char* points;
    int channelIndex;
    const char *bits, *encoding;
  } cases[] = {{1, "1200000", 0, "16", "signed"}, {0, "600000", 1, "8", "unsigned"}};
  for (const Case& c : cases) {
    ExportRig rig(CHsfFileProperty::ID_GENERATE_WAV);
    rig.Width(c.width);
    rig.Type(CHsfGenFileDlg::IDC_POINTS, c.points);
    rig.Add({0, "1000", "100"});
    rig.Add({1, "330", "20", 1});
    rig.Generate();
    const Samples shown = PreviewSamples(rig.dlg->Preview());
    ASSERT_EQ(shown.size(), std::stoul(c.points));
    // The save options hook picks the channel count in the file dialog's extra widget, where each
    // control is named "ctrl" followed by its id.
    rig.dialogs.options = [&c](QWidget* extra) {
      Select(extra->findChild<QComboBox*>(QStringLiteral("ctrl%1").arg(CHsfWavFileSaveDlg::IDC_CHANNELS)), c.channelIndex);
    };
    const std::string path = rig.Save("w.wav");
    // Google Test evaluates the streamed message only on failure, so front() is called only when
    // the list is not empty.
    EXPECT_TRUE(rig.boxes.Texts().empty()) << rig.boxes.Texts().front();
    EXPECT_EQ(rig.pane.saved, 1);
    // sox --i prints the header fields under fixed labels; the channel count, the 48000 rate and
    // the sample count are looked up in that text.
    const std::string info = Shell("sox --i '" + path + "'");
    EXPECT_NE(info.find("Channels       : " + std::to_string(c.channelIndex + 1)), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info;
    EXPECT_NE(info.find(std::string(c.points) + " samples"), std::string::npos) << info;
    const std::string raw = rig.dir + "/w.raw";
    // The file is decoded to headerless raw data in the encoding and width the dialog wrote, so
    // every byte can be compared with the preview.
    Shell("sox '" + path + "' -t raw -e " + c.encoding + " -b " + c.bits + " '" + raw + "'");
    const std::vector<uint8_t> b = ReadBytes(raw);
    const int bytes = c.width == 1 ? 2 : 1, channels = c.channelIndex + 1;
    ASSERT_EQ(b.size(), shown.size() * bytes * channels);
    for (size_t i = 0; i < shown.size(); ++i)
      for (int ch = 0; ch < channels; ++ch) {
        // Frames are interleaved: sample i of channel ch starts at (i * channels + ch) * bytes, so
        // in 8-bit stereo sample 3 of the right channel is byte 7.
        const size_t at = (i * channels + ch) * bytes;
        // A 16-bit sample is read little-endian and cast to int16 to get its sign back; an 8-bit
        // byte is compared with the preview as it is, so the preview holds 0 to 255 at that width.
        const int32_t v = bytes == 2 ? static_cast<int16_t>(b[at] | (b[at + 1] << 8)) : b[at];
        ASSERT_EQ(v, shown[i]) << c.bits << " bits, sample " << i << " channel " << ch;
      }
  }
}

// What the preview shows is what is written, for each kind and for a
// composite that goes past the 16-bit range (saturated in both, never wrapped).
TEST(CHsfGenFileDlg, ThePreviewShowsTheWrittenSamplesForEveryKindAndAComposite) {
  QV_REQUIRE_PEER(testenv::haveProgram("sox"), "sox");
  struct Case {
    std::vector<Row> rows;
    const char* offset;
  };
  std::vector<Case> cases;
  // Each of the six kinds on its own, at 700 Hz with a peak of 9000 and a phase of 30.
  for (int kind = 0; kind < 6; ++kind) cases.push_back({{Row{kind, "700", "9000", 0, "30"}}, "0"});
  // The peaks and the offset add up to 30000 + 2000 + 1000 + 50 + 9000 = 42050, well past 32767,
  // so the sum has to saturate and not wrap round.
  cases.push_back({{Row{0, "500", "30000"}, Row{1, "1500", "2000", 0}, Row{2, "250", "1000", 1}, Row{5, "100", "50", 0}},
                   "9000"});
  for (const Case& c : cases) {
    ExportRig rig(CHsfFileProperty::ID_GENERATE_WAV);
    rig.Width(1);
    rig.Type(CHsfGenFileDlg::IDC_POINTS, "4800");
    rig.Type(CHsfGenFileDlg::IDC_OFFSET, c.offset);
    for (const Row& r : c.rows) rig.Add(r);
    ASSERT_EQ(rig.dlg->List()->topLevelItemCount(), static_cast<int>(c.rows.size()));
    rig.Generate();
    const Samples shown = PreviewSamples(rig.dlg->Preview());
    // The preview and the dialog's sample buffer have to match sample for sample before the file
    // is compared with either of them.
    ASSERT_EQ(shown, rig.dlg->Samples());
    const std::string path = rig.Save("k.wav"), raw = rig.dir + "/k.raw";
    Shell("sox '" + path + "' -t raw -e signed -b 16 '" + raw + "'");
    const std::vector<uint8_t> b = ReadBytes(raw);
    Samples written;
    // Two bytes per sample, little-endian, cast to int16 to restore the sign.
    for (size_t i = 0; i + 1 < b.size(); i += 2) written.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    EXPECT_EQ(written, shown) << "first row kind " << c.rows[0].kind;
    // A constant result would pass the equality checks above without proving that any wave was
    // made.
    EXPECT_GT(std::set<int32_t>(shown.begin(), shown.end()).size(), 1u) << "a wave, not a constant";
    if (c.rows.size() > 1) {
      // Only the composite can go past the 16-bit range, and its highest sample has to sit exactly
      // at 32767.
      EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), 32767) << "saturated";
    }
  }
}

TEST(CHsfGenFileDlg, HexIsReadBySrecCatAtEveryWidth) {
  QV_REQUIRE_PEER(testenv::haveProgram("srec_cat"), "srec_cat");
  for (int width : {0, 1, 2}) {
    ExportRig rig(CHsfFileProperty::ID_GENERATE_HEX);
    // The default peak of 511 does not fit in 8 bits and the width change would be refused, so the
    // peak and the offset are lowered first.
    if (width == 0) {  // 8 bits hold a peak of at most 127
      rig.Type(CWaveListDlg::IDC_PEAK, "100");
      rig.Type(CHsfGenFileDlg::IDC_OFFSET, "127");
    }
    rig.Width(width);
    rig.Add({0, "1", width == 0 ? "100" : "511"});
    rig.Generate();
    const Samples shown = PreviewSamples(rig.dlg->Preview());
    ASSERT_EQ(shown.size(), 1024u);
    // At 1024 samples per second, 1 Hz over 1024 points is exactly one period; offset 511 plus or
    // minus peak 511 spans 0 to 1022, with the crest at the quarter period (256) and the trough at
    // three quarters (768).
    if (width == 1) {  // the default: one period of a sine between 0 and 1022
      EXPECT_EQ(*std::min_element(shown.begin(), shown.end()), 0);
      EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), 1022);
      EXPECT_EQ(shown[256], 1022);
      EXPECT_EQ(shown[768], 0);
    }
    const std::string path = rig.Save("h.hex"), bin = rig.dir + "/h.bin";
    // srec_cat turns the Intel HEX records into a flat binary image, so the stored words can be
    // compared byte by byte.
    Shell("srec_cat '" + path + "' -intel -o '" + bin + "' -binary");
    const int bytes = 1 << width;
    // 1 << width gives 1, 2 or 4 bytes, and the words are stored big-endian in the low bits of
    // their width.
    EXPECT_EQ(Words(ReadBytes(bin), bytes, true), Masked(shown, 8 * bytes)) << 8 * bytes << " bits";
  }
}

namespace {
// Our own reading of a MIF file: its WIDTH and DEPTH and every word, in any
// radix (srec_cat takes no negative DEC values and does not check WIDTH).
struct Mif {
  int width = 0, depth = 0;
  Samples words;
};
// Reads WIDTH, DEPTH and DATA_RADIX from lines that start with them, after dropping a CR; once
// CONTENT BEGIN has been seen, each line with a colon and a semicolon adds the value between them
// as one word.
Mif ReadMif(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string line;
  Mif m;
  int radix = 10;
  bool content = false;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("WIDTH=", 0) == 0) m.width = std::stoi(line.substr(6));
    if (line.rfind("DEPTH=", 0) == 0) m.depth = std::stoi(line.substr(6));
    if (line.rfind("DATA_RADIX=", 0) == 0) {
      const std::string r = line.substr(11, 3);
      // Only the first three letters of the radix name count; UNS and DEC are both read as base
      // 10, and a leading minus is parsed as a sign.
      radix = r == "BIN" ? 2 : r == "OCT" ? 8 : r == "HEX" ? 16 : 10;
    }
    if (line == "CONTENT BEGIN") content = true;
    const size_t colon = line.find(':'), end = line.find(';');
    if (content && colon != std::string::npos && end != std::string::npos) {
      const std::string value = line.substr(colon + 1, end - colon - 1);
      m.words.push_back(static_cast<int32_t>(std::stoll(value, nullptr, radix)));
    }
  }
  return m;
}
}  // namespace

TEST(CHsfGenFileDlg, MifIsReadBySrecCatAtWidthsAndRadixesAndSignedDataByOurReader) {
  QV_REQUIRE_PEER(testenv::haveProgram("srec_cat"), "srec_cat");
  struct Case {
    // The data radix in the cases is a combo index; startRadix is the index the dialog starts at,
    // DEC (2) when the offset of 0 leaves samples below zero and UNS (3) otherwise.
    int widthIndex;  // width = index + 8
    const char *offset, *peak;
    int radix;  // 0 BIN, 1 OCT, 2 DEC, 3 UNS, 4 HEX
    int startRadix;
  } cases[] = {
      {0, "127", "100", 0, 3}, {2, "511", "511", 1, 3}, {2, "511", "511", 3, 3},  {8, "511", "511", 4, 3},
      {24, "511", "511", 2, 3}, {2, "0", "100", 2, 2},  {5, "0", "100", 4, 2},
  };
  for (const Case& c : cases) {
    const int width = c.widthIndex + 8;
    ExportRig rig(CHsfFileProperty::ID_GENERATE_MIF);
    // At widths too narrow for the default peak this first change is refused; it is made again
    // below, after the smaller peak and the offset have been typed.
    rig.Width(c.widthIndex);  // refused while the peak is too large for it
    rig.Type(CWaveListDlg::IDC_PEAK, c.peak);
    rig.Type(CHsfGenFileDlg::IDC_OFFSET, c.offset);
    rig.Width(c.widthIndex);
    rig.Add({0, "3", c.peak});
    rig.Generate();
    const Samples shown = PreviewSamples(rig.dlg->Preview());
    ASSERT_EQ(shown.size(), 1024u);
    int startAddress = -1, startData = -1;
    // Records where both radix combos start before the data radix is changed, so the defaults
    // chosen from the signed or unsigned data can be checked after the save.
    rig.dialogs.options = [&](QWidget* extra) {
      auto* address = extra->findChild<QComboBox*>(QStringLiteral("ctrl%1").arg(CHsfMifFileSaveDlg::IDC_ADDRESS_RADIX));
      auto* data = extra->findChild<QComboBox*>(QStringLiteral("ctrl%1").arg(CHsfMifFileSaveDlg::IDC_DATA_RADIX));
      startAddress = address->currentIndex();
      startData = data->currentIndex();
      Select(data, c.radix);
    };
    const std::string path = rig.Save("m.mif");
    EXPECT_EQ(startAddress, c.startRadix);
    EXPECT_EQ(startData, c.startRadix);
    const Mif m = ReadMif(path);
    EXPECT_EQ(m.width, width);
    EXPECT_EQ(m.depth, 1024);
    const bool negative = *std::min_element(shown.begin(), shown.end()) < 0;
    // DEC keeps the sign, so its words are the samples themselves; every other radix holds the low
    // width bits, for example -100 at 10 bits as 924.
    EXPECT_EQ(m.words, c.radix == 2 ? shown : Masked(shown, width)) << width << " bits, radix " << c.radix;
    // srec_cat takes no negative DEC values, so that file is checked only by the reader above.
    if (negative && c.radix == 2) continue;  // srec_cat refuses negative DEC values
    const std::string bin = rig.dir + "/m.bin";
    Shell("srec_cat '" + path + "' -Memory_Initialization_File -o '" + bin + "' -binary");
    // Each word takes the width rounded up to whole bytes (10 bits take 2, 32 take 4) and is
    // stored little-endian in srec_cat's image.
    EXPECT_EQ(Words(ReadBytes(bin), (width + 7) / 8, false), Masked(shown, width)) << width << " " << c.radix;
  }
}

namespace {
// The values of a C array file, as a program built from it with warnings as
// errors prints them.
Samples CArrayValues(const std::string& path) {
  const std::string dir = path.substr(0, path.rfind('/')), src = dir + "/p.c", exe = dir + "/p";
  std::ofstream(src) << "#include <stdio.h>\n#include \"" << path << "\"\nint main(void) {\n"
                        "  for (unsigned i = 0; i < sizeof datas / sizeof datas[0]; ++i) printf(\"%d\\n\", (int)datas[i]);\n"
                        "  return 0;\n}\n";
  Shell("cc -Wall -Werror -o '" + exe + "' '" + src + "'");
  std::istringstream printed(Shell("'" + exe + "'"));
  Samples values;
  for (int32_t v; printed >> v;) values.push_back(v);
  return values;
}
}  // namespace

TEST(CHsfGenFileDlg, CArrayCompilesWithWarningsAsErrorsAndPrintsThePreviewsValues) {
  QV_REQUIRE_PEER(testenv::haveProgram("cc"), "a C compiler");
  struct Case {
    int width;
    const char *offset, *peak;
  } cases[] = {{0, "127", "100"}, {0, "0", "100"}, {1, "511", "511"}, {2, "-70000", "100000"}};
  for (const Case& c : cases) {
    ExportRig rig(CHsfFileProperty::ID_GENERATE_TXT);
    rig.Width(c.width);  // refused while the peak is too large for it
    rig.Type(CWaveListDlg::IDC_PEAK, c.peak);
    rig.Type(CHsfGenFileDlg::IDC_OFFSET, c.offset);
    rig.Width(c.width);
    rig.Add({2, "5", c.peak, 0});
    rig.Add({0, "17", "20", 1});
    rig.Generate();
    const Samples shown = PreviewSamples(rig.dlg->Preview());
    ASSERT_EQ(shown.size(), 1024u);
    EXPECT_EQ(CArrayValues(rig.Save("c.txt")), shown) << "width index " << c.width << " offset " << c.offset;
  }
}

// Signed samples stay signed whatever peak was typed last: an offset of 100
// under a sine of peak 1000 goes down to -900, and a second row typed with a
// peak of 50 changes nothing of that. Each file holds every sample as the
// synthesiser made it, read back by its peer.
TEST(CHsfGenFileDlg, SignedSamplesAreKeptWhateverPeakWasTypedLast) {
  QV_REQUIRE_PEER(testenv::haveProgram("srec_cat"), "srec_cat");
  QV_REQUIRE_PEER(testenv::haveProgram("cc"), "a C compiler");
  // Makes the expected samples directly: a rate of 1024, an offset of 100, and two added sines of
  // peak 1000 at 1 Hz and of peak 50 at 3 Hz, exactly the rows typed below.
  CBasicCreatWave synth;
  synth.SetSampleRate(1024);
  synth.SetDcOffset(100);
  synth.AddWave(wavekind::Sine, 1000, 1, 0, 0, wavecombine::Add, 0.5);
  synth.AddWave(wavekind::Sine, 50, 3, 0, 0, wavecombine::Add, 0.5);
  Samples made(1024);
  // The length is in bytes: 1024 samples of 4 bytes each.
  synth.Generate(made.data(), 1024 * 4);
  // The trough lies near 100 - 1000 - 50, so below -800, and all three files have to store
  // negative values.
  ASSERT_LT(*std::min_element(made.begin(), made.end()), -800) << "the sum's trough lies well below 0";

  struct Case {
    int command;
    int widthIndex;  // 16 bits
    const char* file;
  } cases[] = {{CHsfFileProperty::ID_GENERATE_HEX, 1, "s.hex"},
               {CHsfFileProperty::ID_GENERATE_MIF, 8, "s.mif"},
               {CHsfFileProperty::ID_GENERATE_TXT, 1, "s.txt"}};
  for (const Case& c : cases) {
    ExportRig rig(c.command);
    rig.Width(c.widthIndex);
    rig.Type(CHsfGenFileDlg::IDC_OFFSET, "100");
    rig.Add({0, "1", "1000"});
    rig.Add({0, "3", "50"});
    rig.Generate();
    // Neither row is refused at 16 bits, so no message box appears.
    EXPECT_TRUE(rig.boxes.Texts().empty()) << c.file;
    EXPECT_EQ(PreviewSamples(rig.dlg->Preview()), made) << c.file;
    int dataRadix = -1;
    rig.dialogs.options = [&](QWidget* extra) {
      dataRadix = extra->findChild<QComboBox*>(QStringLiteral("ctrl%1").arg(CHsfMifFileSaveDlg::IDC_DATA_RADIX))
                      ->currentIndex();
    };
    const std::string path = rig.Save(c.file);
    if (c.command == CHsfFileProperty::ID_GENERATE_HEX) {
      Shell("srec_cat '" + path + "' -intel -o '" + rig.dir + "/s.bin' -binary");
      // The HEX image holds each 16-bit sample in two's complement, big-endian.
      EXPECT_EQ(Words(ReadBytes(rig.dir + "/s.bin"), 2, true), Masked(made, 16));
    } else if (c.command == CHsfFileProperty::ID_GENERATE_MIF) {
      // Index 2 is DEC, the radix that keeps the sign.
      EXPECT_EQ(dataRadix, 2) << "signed data open in DEC";
      EXPECT_EQ(ReadMif(path).words, made);
    } else {
      EXPECT_EQ(CArrayValues(path), made);
    }
  }
}

// A rate that the typed frequency is not below half of is refused when its
// edit is left, the old rate coming back; "增加" refuses such a frequency
// too, so no row ever plays an alias.
TEST(CHsfGenFileDlg, NoRowIsAddedAtOrAboveHalfTheRate) {
  const char* const half = "频率应小于采样率的1/2！";
  for (int command : {CHsfFileProperty::ID_GENERATE_WAV, CHsfFileProperty::ID_GENERATE_HEX}) {
    ExportRig rig(command);
    QLineEdit* rate = rig.C<QLineEdit>(CHsfGenFileDlg::IDC_RATE);
    const QString before = rate->text();
    rig.Type(CWaveListDlg::IDC_FREQUENCY, "400");
    // Typing the whole rate raises nothing: the check against the frequency runs only when the
    // edit is left.
    rig.Type(CHsfGenFileDlg::IDC_RATE, "800");  // typed whole: no refusal on the way
    EXPECT_TRUE(rig.boxes.Texts().empty());
    // Return leaves the edit; 400 Hz is exactly half of 800, so the rate is refused and its old
    // text comes back.
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{half});
    EXPECT_EQ(rate->text(), before);
    rig.boxes.Clear();
    // 801 is more than twice 400, so this rate is kept.
    rig.Type(CHsfGenFileDlg::IDC_RATE, "801");
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_TRUE(rig.boxes.Texts().empty());
    EXPECT_EQ(rate->text(), "801");
    // Exactly half passes the frequency edit, not "增加".
    rig.Type(CWaveListDlg::IDC_FREQUENCY, "399");
    rig.Type(CHsfGenFileDlg::IDC_RATE, "800");
    QTest::keyClick(rate, Qt::Key_Return);
    // At a rate of 800, typing 400 into the frequency edit passes as exactly half, but the add
    // button refuses the row, with one message and no row added.
    rig.Add({0, "400", "100"});
    EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{half});
    EXPECT_EQ(rig.dlg->List()->topLevelItemCount(), 0);
    EXPECT_EQ(rate->text(), "800");
    rig.boxes.Clear();
    rig.Add({0, "399", "100"});
    EXPECT_TRUE(rig.boxes.Texts().empty());
    EXPECT_EQ(rig.dlg->List()->topLevelItemCount(), 1);
  }
}

TEST(CHsfGenFileDlg, OutOfRangeSettingsAreRefusedWithTheirMessagesAndNothingIsWritten) {
  ExportRig rig(CHsfFileProperty::ID_GENERATE_WAV);
  auto edit = [&](int id) { return rig.C<QLineEdit>(id)->text().toStdString(); };
  // The text is typed key by key, so the refusal comes at the 8 of 128 and the edit falls back to
  // 12; the default width of this dialog is 8 bits, with a range of -128 to 127.
  rig.Type(CWaveListDlg::IDC_PEAK, "128");  // 8 bits
  EXPECT_EQ(rig.boxes.Texts(),
            std::vector<std::string>{"峰值:128大于8位数据的范围(-128~127)，\n如果你想生成无符号数据，请通过偏置来调整！"});
  EXPECT_EQ(edit(CWaveListDlg::IDC_PEAK), "12") << "the peak before the last key";
  rig.boxes.Clear();
  rig.Type(CWaveListDlg::IDC_PEAK, "100");
  // At the WAV default rate of 48000, 24001 is refused at its last key and the edit keeps 2400.
  rig.Type(CWaveListDlg::IDC_FREQUENCY, "24001");
  EXPECT_TRUE(rig.boxes.Saw("频率应小于采样率的1/2！"));
  EXPECT_EQ(edit(CWaveListDlg::IDC_FREQUENCY), "2400");
  rig.boxes.Clear();
  rig.Type(CWaveListDlg::IDC_FREQUENCY, "24000");  // exactly half is accepted
  EXPECT_TRUE(rig.boxes.Texts().empty());
  // The phase edit takes 181 as it is typed; the range check runs on the add button, and no row is
  // added.
  rig.Type(CWaveListDlg::IDC_PHASE, "181");
  Click(rig.dlg.get(), CWaveListDlg::IDC_ADD);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"Value must be between -180 and 180."});
  EXPECT_EQ(rig.dlg->List()->topLevelItemCount(), 0);
  rig.boxes.Clear();
  rig.Add({0, "1000", "100"});
  // Once a row exists the rate is greyed, so the rows' frequencies cannot come to lie at or above
  // half of it.
  EXPECT_FALSE(rig.C<QLineEdit>(CHsfGenFileDlg::IDC_RATE)->isEnabled()) << "the rate is locked by a row";
  QTest::keyClick(rig.C<QLineEdit>(CWaveListDlg::IDC_PEAK), Qt::Key_Return);
  EXPECT_TRUE(rig.dlg->isVisible()) << "Enter in an edit keeps the dialog and its rows";
  EXPECT_EQ(rig.dlg->List()->topLevelItemCount(), 1);
  rig.Generate();
  ASSERT_TRUE(rig.SaveEnabled());
  const Samples before = rig.dlg->Samples();
  // Typing a new point count disables saving straight away; the 0 itself is refused only by the
  // generate button below.
  rig.Type(CHsfGenFileDlg::IDC_POINTS, "0");
  EXPECT_FALSE(rig.SaveEnabled()) << "a changed point count needs a new generation";
  rig.Generate();
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"Value must be between 1 and 16777216."});
  // A refused generation keeps both the buffer and the preview of the last good one.
  EXPECT_EQ(rig.dlg->Samples(), before);
  EXPECT_EQ(PreviewSamples(rig.dlg->Preview()), before);
  rig.Type(CHsfGenFileDlg::IDC_POINTS, "48000");
  rig.Width(1);
  EXPECT_FALSE(rig.SaveEnabled()) << "a changed width needs a new generation";
  rig.Generate();
  // Removing every row greys generating and saving again and gives the rate back.
  RemoveAll(rig.dlg.get());
  EXPECT_FALSE(rig.SaveEnabled()) << "a removed row needs a new generation";
  EXPECT_FALSE(rig.C<QPushButton>(CHsfGenFileDlg::IDC_GENERATE)->isEnabled());
  EXPECT_TRUE(rig.C<QLineEdit>(CHsfGenFileDlg::IDC_RATE)->isEnabled());
  // HEX: 8 bits cannot take the default peak of 511; the width stays.
  ExportRig hex(CHsfFileProperty::ID_GENERATE_HEX);
  // Widening or narrowing is checked against the peak in the editor: 511 does not fit in 8 bits,
  // so the message is shown and the combo stays at 16.
  hex.Width(0);
  EXPECT_TRUE(hex.boxes.Saw("峰值:511大于8位数据的范围(-128~127)，\n如果你想生成无符号数据，请通过偏置来调整！"));
  EXPECT_EQ(hex.C<QComboBox>(CHsfGenFileDlg::IDC_BITS)->currentText(), "16");
  // No setting above was ever saved, so neither folder holds a file and no file dialog was asked
  // for.
  EXPECT_TRUE(rig.Files().isEmpty());
  EXPECT_TRUE(hex.Files().isEmpty());
  EXPECT_EQ(rig.dialogs.FileRequests().size(), 0u);
}

TEST(CHsfGenFileDlg, AFailedWriteReportsAndLeavesNoFileUnderTheChosenName) {
  ExportRig rig(CHsfFileProperty::ID_GENERATE_HEX);
  // 20000 points make the file far larger than the 16384-byte limit set below.
  rig.Type(CHsfGenFileDlg::IDC_POINTS, "20000");
  rig.Add({0, "1", "511"});
  rig.Generate();
  // A folder that does not exist.
  rig.Save("missing/h.hex");
  // A folder that does not exist makes the save fail, and the message names the full chosen path.
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"保存文件失败：" + rig.dir + "/missing/h.hex"});
  // The disk fills up in the middle of the file: the old file stays as it was.
  const std::string path = rig.dir + "/h.hex";
  std::ofstream(path) << "old";
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered, to 16 KiB, and the hard limit is kept so the old limit can be
  // set back; SIGXFSZ is ignored so the oversized write fails with an error instead of killing the
  // test.
  const rlimit small{16384, old.rlim_max};
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  rig.boxes.Clear();
  rig.Save("h.hex");
  // The limit is lifted again at once, so the later saves here are not limited.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"保存文件失败：" + path});
  // The name still holds "old" byte for byte, so the failed write never reached it.
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The listing includes hidden files, and h.hex is the only file left.
  EXPECT_EQ(rig.Files(), QStringList{"h.hex"}) << "no temporary file stays";
  // Neither failure told the pane that a file was saved.
  EXPECT_EQ(rig.pane.saved, 0);
  rig.boxes.Clear();
  rig.Save("h.hex");  // with room again it replaces the file
  EXPECT_TRUE(rig.boxes.Texts().empty());
  // A file bigger than the old limit shows that the limit no longer applies.
  EXPECT_GT(ReadBytes(path).size(), 16384u);
  EXPECT_EQ(rig.pane.saved, 1);
}

TEST(CHsfGenFileDlg, ThePreviewOpensAtTheLeftFollowsTheDialogAndComesBackAfterItIsClosed) {
  ExportRig rig(CHsfFileProperty::ID_GENERATE_TXT);
  rig.Add({0, "1", "511"});
  rig.Generate();
  CHsfGenFilePlotDlg* preview = rig.dlg->Preview();
  ASSERT_TRUE(preview && preview->isVisible());
  // The preview's right edge touches the dialog's left edge; it has the same top and height and is
  // one and a half times as wide.
  auto besideAtLeft = [&](CHsfGenFilePlotDlg* p) {
    const QRect d = rig.dlg->frameGeometry(), f = p->frameGeometry();
    EXPECT_EQ(f.x() + f.width(), d.x());
    EXPECT_EQ(f.y(), d.y());
    EXPECT_EQ(f.height(), d.height());
    EXPECT_EQ(f.width(), 3 * d.width() / 2);
  };
  besideAtLeft(preview);
  const QRect screen = rig.dlg->screen()->availableGeometry();
  const QRect d = rig.dlg->frameGeometry();
  // The pair spans 5/2 of the dialog's width and is centred on the screen; with a 400-pixel dialog
  // on a 1920-pixel screen at x 0 the dialog starts at 1060 and the preview at 460.
  EXPECT_EQ(d.x() - screen.x(), 5 * d.width() / 4 + screen.width() / 2 - d.width()) << "the pair is centred";
  // Moving the dialog takes the preview along.
  rig.dlg->move(d.topLeft() + QPoint(40, -30));
  // After the move the preview's top-left has to be the dialog's new top-left, shifted left by one
  // and a half dialog widths.
  const QPoint followed = d.topLeft() + QPoint(40 - 3 * d.width() / 2, -30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return preview->frameGeometry().topLeft() == followed; }))
      << preview->frameGeometry().x() << "," << preview->frameGeometry().y();
  // Closed with its close button: "保存" stays, the next generation opens a new one.
  preview->close();
  // Closing the preview clears the dialog's pointer to it only after the event loop has run, hence
  // the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dlg->Preview() == nullptr; }));
  // Saving stays enabled because the generated samples outlive the preview.
  EXPECT_TRUE(rig.SaveEnabled());
  rig.Generate();
  ASSERT_TRUE(rig.dlg->Preview());
  besideAtLeft(rig.dlg->Preview());
  // The preview draws the samples in cyan.
  const QImage shot = rig.dlg->Preview()->Plot()->grab().toImage();
  int cyan = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) cyan += shot.pixelColor(x, y) == QColor(0, 255, 255);
  EXPECT_GT(cyan, 200);
}
