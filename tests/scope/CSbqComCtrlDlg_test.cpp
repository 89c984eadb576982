// The serial debugging dialog on its own (a capture source that is not
// open): the numbers it shows, the hexadecimal and text send parsing with
// their messages, pause, layout, and the close notice to its pane. The dialog
// against a real port is in SerialCapture_threaded_test.cpp.

#include "scope/CSbqComCtrlDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "framework/WinMessage.h"
#include "platform/MessageBox.h"

namespace {

// A wave-update sink that drops every message and reports success, so the source needs no
// consumer.
bool NoSink(void*, WaveUpdateMsg*) { return true; }

// Builds n space-separated tokens, alternating "3C" and "a5"; n=3 gives "3C a5 3C". Odd positions
// hold a5, so the 1000th token (index 999) is a5. The mixed case exercises hexadecimal reading in
// both cases.
std::string HexTokens(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(i % 2 ? "a5" : "3C");
  return s;
}

// A pane that records the messages posted to it.
struct RecordingPane : QWidget {
  std::vector<int> messages;
  // Records the message id of each WinMessage and consumes it; any other event goes to QWidget.
  bool event(QEvent* e) override {
    if (WinMessage* m = AsWinMessage(e)) {
      messages.push_back(m->message());
      return true;
    }
    return QWidget::event(e);
  }
};

// pane and source are declared before dialog, so both exist when the dialog is built from their
// addresses. The destructor deletes the dialog before they are destroyed. The source is never
// opened.
struct DialogRig {
  DialogRig() : dialog(new CSbqComCtrlDlg(&pane, &source)) { dialog->show(); }
  ~DialogRig() { delete dialog; }
  RecordingPane pane;
  CSbqComCapWave source{nullptr, &NoSink};
  CSbqComCtrlDlg* dialog;
};

// Hexadecimal output pads each byte to two columns plus a space: 0x0A becomes " a ". Decimal
// output reads bytes as signed, so 0xFF gives -1 and 0x80 gives -128, which is wider than two
// columns and is not cut. A length of zero gives empty text.
TEST(CSbqComCtrlDlg, ShowsEachByteAsHexOrSignedDecimalInTwoColumnsAndASpace) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x05, 0x80, 0x7F};
  EXPECT_EQ(CSbqComCtrlDlg::FormatBytes(bytes, 5, true).toStdString(), " a ff  5 80 7f ");
  EXPECT_EQ(CSbqComCtrlDlg::FormatBytes(bytes, 5, false).toStdString(), "10 -1  5 -128 127 ");
  EXPECT_TRUE(CSbqComCtrlDlg::FormatBytes(bytes, 0, true).isEmpty());
}

TEST(CSbqComCtrlDlg, ReadsTwoDigitHexNumbersAndNamesTheTokenItRefuses) {
  struct Case {
    std::string text;
    CSbqComCtrlDlg::HexReading::Status status;
    std::string token;
    std::vector<uint8_t> bytes;
  };
  using R = CSbqComCtrlDlg::HexReading;
  // Tokens are split on single spaces. A trailing space is accepted, and empty text is Ok with no
  // bytes. One digit is NotHex and three digits is TooLong. Two spaces make an empty token,
  // reported as NotHex with an empty name. A refused token is named in upper case, so "0g" shows
  // as "0G". A newline does not separate tokens, so "01\n02" is one five-character token.
  const std::vector<Case> cases = {
      {"01 a2 ff", R::Ok, "", {0x01, 0xA2, 0xFF}},
      {"01 a2 ff ", R::Ok, "", {0x01, 0xA2, 0xFF}},
      {"", R::Ok, "", {}},
      {"1 23", R::NotHex, "1", {}},
      {"123", R::TooLong, "123", {}},
      {"01  02", R::NotHex, "", {}},  // two spaces make an empty token
      {"0g 11", R::NotHex, "0G", {}},
      {"11 g0", R::NotHex, "G0", {}},
      {"01\n02", R::TooLong, "01\n02", {}},
  };
  for (const Case& c : cases) {
    uint8_t out[kSendSlotBytes] = {};
    const R r = CSbqComCtrlDlg::ReadHex(QString::fromStdString(c.text), out);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.token.toStdString(), c.token) << c.text;
    // Bytes are compared only for Ok readings, and only the first r.count of them.
    if (c.status == R::Ok) {
      EXPECT_EQ(std::vector<uint8_t>(out, out + r.count), c.bytes) << c.text;
    }
  }
}

// ParseHex shows ReadHex's refusals as message boxes and returns -1 for them. Exactly 1000 tokens
// pass silently. With 1001, the first 1000 are kept and one message says so. Every box carries the
// application's title.
TEST(CSbqComCtrlDlg, HexSendMessagesAndTheThousandNumberLimit) {
  DialogRig rig;
  struct Case {
    std::string text;
    int32_t count;
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {"1 23", -1, {"发现不是十六进制数据(1)！"}},
      {"123", -1, {"十六进制发送数据时应该为两位(123)！"}},
      {HexTokens(1000), 1000, {}},
      {HexTokens(1001), 1000, {"最多一次发送1000个数，这次仅发送了前面的1000个数！"}},
  };
  for (const Case& c : cases) {
    RecordingMessageBoxHandler boxes;
    uint8_t out[kSendSlotBytes] = {};
    EXPECT_EQ(rig.dialog->ParseHex(QString::fromStdString(c.text), out), c.count) << c.text.substr(0, 20);
    EXPECT_EQ(boxes.Texts(), c.boxes);
    for (const auto& b : boxes.Boxes()) EXPECT_EQ(b.title, "数字存储示波器");
    if (c.count == 1000) {
      EXPECT_EQ(out[999], 0xA5);
    }
  }
}

// Line breaks become \r\n and the text is encoded as GBK. The bytes are compared with Python's gbk
// encoding of the same text, so /usr/bin/python3 must be present.
TEST(CSbqComCtrlDlg, TextGoesOutAsGbkWithWindowsLineBreaksAndNeverHalfACharacter) {
  std::string bytes;
  ASSERT_TRUE(CSbqComCtrlDlg::TextBytes(QStringLiteral("中文\nA"), &bytes));
  std::string peer;
  ASSERT_EQ(testenv::runCommand("/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write('中文\\r\\nA'.encode('gbk'))\"",
                                &peer),
            0);
  EXPECT_EQ(bytes, peer);

  // 999 ASCII bytes and a two-byte character: the character does not fit.
  ASSERT_TRUE(CSbqComCtrlDlg::TextBytes(QString(999, u'a') + QStringLiteral("中"), &bytes));
  EXPECT_EQ(bytes, std::string(999, 'a'));
  ASSERT_TRUE(CSbqComCtrlDlg::TextBytes(QString(1200, u'b'), &bytes));
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_FALSE(CSbqComCtrlDlg::TextBytes(QStringLiteral("a\U0001F600"), &bytes));  // no GBK character
}

TEST(CSbqComCtrlDlg, SendingToAClosedPortSaysSoAndBadHexIsReportedFirst) {
  DialogRig rig;
  struct Case {
    bool hex;
    const char* text;
    std::vector<std::string> boxes;
  };
  // With the port closed, both plain text and valid hexadecimal give the closed-port message. Bad
  // hexadecimal gives only its parse message. Empty text gives no message at all.
  const std::vector<Case> cases = {
      {false, "hello", {"发送失败,请确定串口是否打开！"}},
      {true, "01 02", {"发送失败,请确定串口是否打开！"}},
      {true, "1 23", {"发现不是十六进制数据(1)！"}},
      {false, "", {}},  // nothing to send
  };
  for (const Case& c : cases) {
    RecordingMessageBoxHandler boxes;
    rig.dialog->HexSendBox()->setChecked(c.hex);
    rig.dialog->SendEdit()->setPlainText(QString::fromUtf8(c.text));
    QTest::mouseClick(rig.dialog->SendButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), c.boxes) << c.text;
  }
}

// Pause switches the button's caption to "运行" and turns the source's dialog display off. A chunk
// posted after the pause is still not shown after two display intervals. A second click restores
// the caption and the display.
TEST(CSbqComCtrlDlg, PauseStopsTheCapturesDisplayAndCaptionsRun) {
  DialogRig rig;
  rig.source.SetDialogDisplay(true);
  QTest::mouseClick(rig.dialog->PauseButton(), Qt::LeftButton);
  EXPECT_EQ(rig.dialog->PauseButton()->text().toStdString(), "运行");
  EXPECT_TRUE(rig.dialog->IsPaused());
  EXPECT_FALSE(rig.source.GetDialogDisplay());
  // A chunk that was on its way when the pause came is not shown.
  rig.dialog->Receiver()->PostComCapData(WM_COMCAP_DATA, std::make_unique<uint8_t[]>(3), 3);
  QTest::qWait(CSbqComCtrlDlg::kDisplayIntervalMs * 2);
  EXPECT_TRUE(rig.dialog->ReceivedEdit()->toPlainText().isEmpty());
  QTest::mouseClick(rig.dialog->PauseButton(), Qt::LeftButton);
  EXPECT_EQ(rig.dialog->PauseButton()->text().toStdString(), "暂停");
  EXPECT_TRUE(rig.source.GetDialogDisplay());
}

TEST(CSbqComCtrlDlg, AFloodOfChunksShowsTheLatestAndKeepsWhatTheUserTyped) {
  DialogRig rig;
  QTest::keyClicks(rig.dialog->SendEdit(), "typing");
  rig.dialog->HexSendBox()->setChecked(true);
  rig.dialog->HexDisplayBox()->setChecked(true);
  // 1000 two-byte chunks each carry i as high and low byte. Only the latest is shown: 999 is
  // 0x03E7, displayed as " 3 e7 ". Refreshing the display leaves the send text and both checks as
  // the user set them.
  for (int i = 0; i < 1000; ++i) {
    auto bytes = std::make_unique<uint8_t[]>(2);
    bytes[0] = static_cast<uint8_t>(i >> 8);
    bytes[1] = static_cast<uint8_t>(i);
    rig.dialog->Receiver()->PostComCapData(WM_COMCAP_DATA, std::move(bytes), 2);
  }
  QTRY_COMPARE_WITH_TIMEOUT(rig.dialog->ReceivedEdit()->toPlainText().toStdString(), std::string(" 3 e7 "), 1000);
  EXPECT_EQ(rig.dialog->SendEdit()->toPlainText().toStdString(), "typing");
  EXPECT_TRUE(rig.dialog->HexSendBox()->isChecked());
  EXPECT_TRUE(rig.dialog->HexDisplayBox()->isChecked());

  // Sixteen numbers a line.
  uint8_t seventeen[17] = {};
  // Seventeen bytes with the last set to 0xAB. Sixteen numbers fill a line, and the seventeenth
  // starts a new one after "\n". The text replaces what was shown before.
  seventeen[16] = 0xAB;
  rig.dialog->OnComCapData(seventeen, 17);
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += " 0 ";
  EXPECT_EQ(rig.dialog->ReceivedEdit()->toPlainText().toStdString(), expected + "\nab ");
}

TEST(CSbqComCtrlDlg, LaysOutItsControlsByTheClientSize) {
  DialogRig rig;
  // At 600x400, the received text sits right of a 120-pixel column, 300 tall. The send text starts
  // 3 pixels lower and takes the remaining 97. The check boxes and button sit in the left column
  // at x=10, 100 wide.
  rig.dialog->resize(600, 400);
  QApplication::processEvents();
  EXPECT_EQ(rig.dialog->ReceivedEdit()->geometry(), QRect(120, 0, 480, 300));
  EXPECT_EQ(rig.dialog->SendEdit()->geometry(), QRect(120, 303, 480, 97));
  EXPECT_EQ(rig.dialog->HexSendBox()->geometry(), QRect(10, 318, 100, 20));
  EXPECT_EQ(rig.dialog->SendButton()->geometry(), QRect(10, 358, 100, 25));
  EXPECT_EQ(rig.dialog->HexDisplayBox()->geometry(), QRect(10, 10, 100, 20));
  EXPECT_EQ(rig.dialog->windowTitle().toStdString(), "串口调试");
}

TEST(CSbqComCtrlDlg, ClosingTheWindowTellsThePane) {
  DialogRig rig;
  // Both close() and Escape hide the dialog. Each posts exactly one WM_COMCTRL_DLG_CLOSED to the
  // pane, which arrives once events are processed. The dialog is shown again on each round and is
  // still alive after closing.
  for (auto close : {+[](CSbqComCtrlDlg* d) { d->close(); },
                     +[](CSbqComCtrlDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }}) {
    rig.pane.messages.clear();
    rig.dialog->show();
    close(rig.dialog);
    EXPECT_FALSE(rig.dialog->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(rig.pane.messages, std::vector<int>{WM_COMCTRL_DLG_CLOSED});
  }
}

}  // namespace
