/*
 * Routes every box through one atomically swapped handler pointer. When no handler is installed,
 * ShowMessageBox prints the title and text to stderr and answers IDOK. RecordingMessageBoxHandler
 * installs itself on construction and remembers its predecessor. Under one mutex it stores each
 * box and answers from a first-in, first-out queue.
 */
#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxHandler*> g_handler{nullptr};
}

int ShowMessageBox(const std::string& text, const std::string& title, unsigned flags, void* owner) {
  MessageBoxHandler* h = g_handler.load();
  if (h) return h->Show(text, title, flags, owner);
  // Example: title "Error" and text "disk full" print "Error: disk full"; with an empty title only
  // the text is printed.
  std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", text.c_str());
  return IDOK;
}

// exchange hands back the predecessor atomically, so nested recorders form a chain that unwinds as
// each one is destroyed.
MessageBoxHandler* SetMessageBoxHandler(MessageBoxHandler* handler) { return g_handler.exchange(handler); }

RecordingMessageBoxHandler::RecordingMessageBoxHandler() : m_previous(SetMessageBoxHandler(this)) {}

RecordingMessageBoxHandler::~RecordingMessageBoxHandler() {
  // Restore only when we are still the installed handler.
  MessageBoxHandler* self = this;
  // When another handler was installed after this one, the compare fails and that handler stays in
  // place.
  g_handler.compare_exchange_strong(self, m_previous);
}

int RecordingMessageBoxHandler::Show(const std::string& text, const std::string& title, unsigned flags, void*) {
  std::lock_guard<std::mutex> g(m_lock);
  m_boxes.push_back({text, title, flags});
  // An empty queue answers IDOK; queued answers are used in the order QueueAnswer added them.
  if (m_answers.empty()) return IDOK;
  int a = m_answers.front();
  m_answers.pop_front();
  return a;
}

void RecordingMessageBoxHandler::QueueAnswer(int answer) {
  std::lock_guard<std::mutex> g(m_lock);
  m_answers.push_back(answer);
}

std::vector<RecordingMessageBoxHandler::Box> RecordingMessageBoxHandler::Boxes() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_boxes;
}

std::vector<std::string> RecordingMessageBoxHandler::Texts() const {
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<std::string> out;
  for (const Box& b : m_boxes) out.push_back(b.text);
  return out;
}

bool RecordingMessageBoxHandler::Saw(const std::string& text) const {
  std::lock_guard<std::mutex> g(m_lock);
  for (const Box& b : m_boxes)
    if (b.text == text) return true;
  return false;
}

void RecordingMessageBoxHandler::Clear() {
  std::lock_guard<std::mutex> g(m_lock);
  m_boxes.clear();
  m_answers.clear();
}
