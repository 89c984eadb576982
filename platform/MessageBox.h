#pragma once
// The one replaceable message-box service. Every failure message of the
// program goes through ShowMessageBox, from any layer; the framework installs
// the Qt handler at start-up, tests install a recorder. A box wanted by a
// worker thread is queued to the UI thread by the handler and never waited
// for (the call then answers IDOK).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace mb {
// Buttons.
constexpr unsigned OK = 0x0;
constexpr unsigned OKCANCEL = 0x1;
constexpr unsigned YESNOCANCEL = 0x3;
constexpr unsigned YESNO = 0x4;
constexpr unsigned RETRYCANCEL = 0x5;
constexpr unsigned BUTTON_MASK = 0xF;
// Icons.
constexpr unsigned ICONERROR = 0x10;
constexpr unsigned ICONQUESTION = 0x20;
constexpr unsigned ICONWARNING = 0x30;
constexpr unsigned ICONINFORMATION = 0x40;
constexpr unsigned ICON_MASK = 0xF0;
}  // namespace mb

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBoxHandler {
 public:
  virtual ~MessageBoxHandler() = default;
  // text and title are UTF-8; owner is the window the box belongs to (may be null).
  virtual int Show(const std::string& text, const std::string& title, unsigned flags, void* owner) = 0;
};

// Shows a box through the installed handler (stderr and IDOK when none is).
int ShowMessageBox(const std::string& text, const std::string& title = {}, unsigned flags = mb::OK,
                   void* owner = nullptr);

// Installs a handler (not owned); returns the previous one. nullptr restores the default.
MessageBoxHandler* SetMessageBoxHandler(MessageBoxHandler* handler);

// Records every box instead of showing it; answers from a queue (IDOK when empty).
// Safe to use from several threads.
class RecordingMessageBoxHandler : public MessageBoxHandler {
 public:
  struct Box {
    std::string text;
    std::string title;
    unsigned flags;
  };

  RecordingMessageBoxHandler();   // installs itself
  ~RecordingMessageBoxHandler() override;  // restores the previous handler

  int Show(const std::string& text, const std::string& title, unsigned flags, void* owner) override;

  void QueueAnswer(int answer);
  std::vector<Box> Boxes() const;
  std::vector<std::string> Texts() const;
  bool Saw(const std::string& text) const;
  void Clear();

 private:
  mutable std::mutex m_lock;
  std::vector<Box> m_boxes;
  std::deque<int> m_answers;
  MessageBoxHandler* m_previous;
};
