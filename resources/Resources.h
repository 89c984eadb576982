#pragma once
// The program's resource tables: strings by id, menus (menu bars and popup
// menus) and toolbars. Texts are UTF-8.

#include <string>
#include <vector>

// String table. Empty when the id is unknown.
std::string LoadResString(int id);

// One menu item: a command (id > 0), a separator (id 0, no text, no items)
// or a sub-menu (id 0, text, items).
struct MenuItemDef {
  int id = 0;
  std::string text;
  std::vector<MenuItemDef> items;

  bool IsSeparator() const { return id == 0 && text.empty() && items.empty(); }
  bool IsSubMenu() const { return id == 0 && !items.empty(); }
};

struct MenuDef {
  int id = 0;
  std::string name;  // internal name (the popup menus' registration name)
  std::vector<MenuItemDef> items;
};

// A menu by id (menu bars 128, 130, 380; popup menus); null when unknown.
const MenuDef* FindMenuResource(int id);

// The popup menus that the context-menu manager registers at start-up, in order.
const std::vector<MenuDef>& PopupMenuResources();

// A toolbar: its command ids in order, 0 for a separator.
struct ToolBarDef {
  int id = 0;
  std::vector<int> commands;
};
const ToolBarDef* FindToolBarResource(int id);

// The text of a command for menus and tool tips (empty when unknown).
std::string CommandText(int id);

// Resource and command ids used by several folders.
namespace res {
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_HSFTYPE = 130;  // generator document strings and menu
constexpr int IDR_SBQTYPE = 133;  // oscilloscope document strings and menu
constexpr int IDR_JLYTYPE = 380;  // recorder document strings and menu
constexpr int IDS_OLE_INIT_FAILED = 100;
constexpr int IDS_EDIT_MENU = 306;
constexpr int IDS_APP_TITLE = 57344;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
}  // namespace res
