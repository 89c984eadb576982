#pragma once
// Command targets: integer command ids with handlers and update handlers.
// Windows, documents, templates and the application are command targets;
// frames route a command along active view -> document -> frame ->
// application (OnCmdMsg), the first target with a handler takes it.

#include <functional>
#include <map>
#include <string>

// What an update handler sets for one command's menu items and buttons.
class CCmdUI {
 public:
  explicit CCmdUI(int id) : m_nID(id) {}
  virtual ~CCmdUI() = default;

  void Enable(bool on = true) { m_enabled = on; }
  void SetCheck(int check = 1) { m_checked = check != 0; }
  void SetRadio(bool on = true) { m_checked = on; m_radio = true; }
  void SetText(const std::string& text) { m_text = text; m_hasText = true; }

  int m_nID;
  bool m_enabled = true;
  bool m_checked = false;
  bool m_radio = false;
  bool m_hasText = false;
  std::string m_text;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  using Handler = std::function<void()>;
  using RangeHandler = std::function<void(int id)>;
  using UpdateHandler = std::function<void(CCmdUI*)>;

  // Binds a handler to a command id (replaces an earlier one).
  void OnCommand(int id, Handler fn);
  // Binds one handler to the ids first..last; it gets the id.
  void OnCommandRange(int first, int last, RangeHandler fn);
  // Binds an update handler (enable, check, text) to a command id or a range.
  void OnUpdateCommand(int id, UpdateHandler fn);
  void OnUpdateCommandRange(int first, int last, UpdateHandler fn);

  // Routes the command: with pCmdUI null it runs the handler, else it runs the
  // update handler (a target with a command handler but no update handler
  // leaves the item enabled). True when this target or one it routes to took
  // the command. The default looks at this target's own handlers only.
  virtual bool OnCmdMsg(int id, CCmdUI* pCmdUI);

 protected:
  // Only this target's own handlers.
  bool HandleOwnCommand(int id, CCmdUI* pCmdUI);

 private:
  struct Range {
    int last;
    RangeHandler fn;
  };
  struct UpdateRange {
    int last;
    UpdateHandler fn;
  };
  std::map<int, Handler> m_handlers;
  std::map<int, Range> m_ranges;  // by first id
  std::map<int, UpdateHandler> m_updates;
  std::map<int, UpdateRange> m_updateRanges;
};

// Runs the command through the target's routing; true when handled.
bool ExecuteCommand(CCmdTarget* target, int id);
// Runs the update pass for one command through the target's routing.
// Returns false (and disables ui) when no target on the route knows the id.
bool UpdateCommand(CCmdTarget* target, CCmdUI* ui);
