/*
 * Keeps the program's resource tables (strings, command texts, menus, popup menus and toolbars) as
 * function-local statics that are built on first use and never changed afterwards. The menus are
 * put together from small item builders, so shared pieces such as the plot-mode items, Help, View
 * and the looks menu are written once and copied into each menu. The exported lookups search these
 * maps by id and return an empty string or null when the id is unknown.
 */
#include "resources/Resources.h"

#include <map>

namespace {

using Item = MenuItemDef;

// A command item: its id and text, with no sub-items; with an id above 0, IsSeparator and
// IsSubMenu are both false.
Item Cmd(int id, const char* text) { return Item{id, text, {}}; }
// A value-initialised item (id 0, empty text, no items), which is exactly the case IsSeparator
// tests for.
Item Sep() { return Item{}; }
// Id 0 means the item is never taken for a command; IsSubMenu holds only when items is non-empty.
Item Sub(const char* text, std::vector<Item> items) { return Item{0, text, std::move(items)}; }

const std::map<int, std::string>& Strings() {
  // Built once, on the first call; C++11 makes the initialisation of a function-local static
  // thread-safe.
  static const std::map<int, std::string> table = {
      {100, "OLE 初始化失败。请确保 OLE 库是正确的版本。"},
      {111, "跟踪和选择"},
      {124, "标准工具"},
      {130, "\n函数发生器\n函数发生器\n\n\nhsf.Document\nhsf.Document"},
      {132, "&Windows..."},
      {133, "\n示波器\n示波器\n\n\nsbq.Document\nsbq.Document"},
      {102, "窗口的分布"},
      {306, "Edit"},
      {380, "\n记录仪\n记录仪\n\n\njly.Document\njly.Document"},
      {431, "缩放/移动"},
      {32937, "自动检测\n自动检测"},
      {32939, "设置抓帧波形通道\n抓帧通道"},
      {32940, "设置连续抓取帧数\n抓取帧数"},
      {32948, "暂停\\运行\n暂停\\运行"},
      {32949, "抓帧\n启动抓帧"},
      {32936, "重新载入默认目录文件\n刷新"},
      {32997, "导入文件分析\n导入分析"},
      {32998, "用默认关联软件打开文件\n打开"},
      {32999, "删除文件\n删除"},
      {57344, "Quivarel"},
  };
  return table;
}

const std::map<int, std::string>& CommandTexts() {
  // Keyed by command id; separate ids may share a text, as 32934 and 32986 both do.
  static const std::map<int, std::string> table = {
      {215, "蓝色月光"},        {216, "黑耀石"},         {217, "银色"},         {218, "流体"},
      {32783, "&Toolbars and Docking Windows"},         {32858, "区域放大"},   {32860, "水平放大"},
      {32865, "水平缩小"},      {32867, "竖直放大"},     {32870, "竖直缩小"},   {32871, "左移"},
      {32872, "右移"},          {32882, "上移"},         {32883, "下移"},       {32899, "鼠标跟踪"},
      {32900, "区域选择"},      {32909, "生成"},         {32913, "刷新"},       {32924, "生成wav文件"},
      {32925, "生成hex文件"},   {32926, "生成mif文件"},  {32927, "生成txt文件"},
      {32911, "打开文件"},     {32934, "删除文件"},   {32986, "删除文件"},   {32936, "刷新"},
      {32995, "拖动"},          {33001, "保存图片"},     {33014, "缩放/移动"},  {33017, "跟踪/选择"},
      {33044, "使用说明书"},    {57664, "关于 Quivarel"}, {57665, "退出(&X)"},  {59393, "状态栏(&S)"},
      // The oscilloscope frame's commands.
      {32845, "属性设置"}, {32846, "波形处理"}, {33020, "数据记录"}, {33021, "滤波器"}, {59392, "标准工具"},
      {33041, "windows 录音控制台"}, {57649, "排列图标(&A)"}, {57650, "层叠(&C)"}, {57651, "垂直平铺(&T)"},
      {57652, "水平平铺"},
  };
  return table;
}

// Returns a fresh vector on each call, so a caller can append to it, as the generator's popup
// does. The result has six top-level items: three modes, a separator, a zoom sub-menu with five
// items and a move sub-menu with four.
std::vector<Item> PlotModeItems() {
  return {Cmd(32995, "拖动"), Cmd(32899, "鼠标跟踪"), Cmd(32900, "区域选择"), Sep(),
          Sub("缩放", {Cmd(32858, "区域放大"), Cmd(32860, "水平放大"), Cmd(32865, "水平缩小"),
                       Cmd(32867, "竖直放大"), Cmd(32870, "竖直缩小")}),
          Sub("移动", {Cmd(32871, "左移"), Cmd(32872, "右移"), Cmd(32882, "上移"), Cmd(32883, "下移")})};
}

Item HelpMenu() { return Sub("帮助(&H)", {Cmd(57664, "关于 Quivarel(&A)..."), Cmd(33044, "使用说明书")}); }

Item ViewMenuBase() {
  return Sub("视图(&V)", {Cmd(32783, "&Toolbars and Docking Windows"), Cmd(59393, "状态栏(&S)")});
}

Item LooksMenu() { return Sub("皮肤", {Cmd(215, "蓝色月光"), Cmd(216, "黑耀石"), Cmd(217, "银色"), Cmd(218, "流体")}); }

// The menu of an instrument's document: its two pane toggles in View.
MenuDef InstrumentMenu(int id, Item propertyPane, Item filePane) {
  // For id 380 the View menu ends up with seven items: the two base toggles, a separator, 33003
  // and 33004, and the two toolbar toggles.
  Item view = ViewMenuBase();
  view.items.push_back(Sep());
  view.items.push_back(std::move(propertyPane));
  view.items.push_back(std::move(filePane));
  view.items.push_back(Cmd(33014, "缩放/移动"));
  view.items.push_back(Cmd(33017, "跟踪/选择"));
  // Menu bar order: File, View, Tools, Looks, Help. The name is empty because only popup menus are
  // registered by name.
  return {id, "", {Sub("文件(&F)", {Cmd(33001, "保存(&S)\tCtrl+S"), Sep(), Cmd(57665, "退出(&X)")}), view,
                   Sub("工具(&T)", PlotModeItems()), LooksMenu(), HelpMenu()}};
}

// The oscilloscope frame's menu while no view is active.
MenuDef SbqFrameMenu() {
  return {495, "", {Sub("文件(&F)", {Cmd(57665, "退出(&X)")}), ViewMenuBase(), LooksMenu(), HelpMenu()}};
}

// The oscilloscope views' menu.
MenuDef SbqViewMenu() {
  Item view = Sub("视图(&V)", {Sub("工作区", {Cmd(32845, "属性设置"), Cmd(32846, "波形处理"), Cmd(33020, "数据记录"),
                                             Cmd(33021, "滤波器")}),
                               Sub("工具栏", {Cmd(59392, "标准工具"), Cmd(33014, "缩放/移动"), Cmd(33017, "跟踪/选择")}),
                               Cmd(59393, "状态栏(&S)")});
  return {133, "", {Sub("文件(&F)", {Cmd(33002, "保存(&S)\tCtrl+S"), Cmd(32955, "退出(&X)")}), view,
                    Sub("工具(&G)", PlotModeItems()), Sub("选项", {Cmd(33041, "windows 录音控制台")}),
                    Sub("窗口(&W)", {Cmd(57650, "层叠(&C)"), Cmd(57651, "垂直平铺(&T)"), Cmd(57652, "水平平铺"),
                                    Cmd(57649, "排列图标(&A)")}),
                    HelpMenu()}};
}

const std::map<int, MenuDef>& Menus() {
  // An immediately invoked lambda fills the map once, so the menus that are built by functions are
  // made only on the first lookup.
  static const std::map<int, MenuDef> table = [] {
    std::map<int, MenuDef> m;
    m[128] = {128, "", {Sub("文件(&F)", {Cmd(57665, "退出(&X)")}), ViewMenuBase(), LooksMenu(), HelpMenu()}};
    // The instruments' menus; their views and the main frame add the handlers.
    m[130] = InstrumentMenu(130, Cmd(32993, "属性设置"), Cmd(32994, "数据生成"));
    m[380] = InstrumentMenu(380, Cmd(33003, "属性设置"), Cmd(33004, "波形处理"));
    m[495] = SbqFrameMenu();
    m[133] = SbqViewMenu();
    // The generator data pane's drop-down: the four export kinds.
    m[463] = {463, "", {Sub("生成", {Cmd(32924, "生成wav文件"), Cmd(32925, "生成hex文件"), Cmd(32926, "生成mif文件"),
                                      Cmd(32927, "生成txt文件")})}};
    // Popup menus are inserted last, so a popup that shares an id with a menu bar would replace
    // it; none of the ids shown collide.
    for (const MenuDef& p : PopupMenuResources()) m[p.id] = p;
    return m;
  }();
  return table;
}

const std::map<int, ToolBarDef>& ToolBars() {
  // A 0 in a command list is a separator: toolbar 423 is five zoom buttons, a separator, then four
  // move buttons.
  static const std::map<int, ToolBarDef> table = {
      {128, {128, {33001, 57664}}},
      {423, {423, {32858, 32860, 32865, 32867, 32870, 0, 32871, 32872, 32882, 32883}}},
      {435, {435, {32995, 32899, 32900}}},
      {477, {477, {32937, 0, 32948, 0, 32949, 32939, 32940}}},
      // The oscilloscope frame: standard, tracking/selection, zoom/move, window layout.
      {495, {495, {33001, 57664}}},
      {496, {496, {32995, 32899, 32900}}},
      {497, {497, {32858, 32860, 32865, 32867, 32870, 0, 32871, 32872, 32882, 32883}}},
      {494, {494, {57650, 57652, 57651, 57649}}},
      {441, {441, {32909}}},
      {442, {442, {32913}}},
      // The oscilloscope's and the recorder's data-file panes, the filter-file pane.
      {467, {467, {32936}}},
      {488, {488, {32936}}},
  };
  return table;
}

}  // namespace

std::string LoadResString(int id) {
  auto it = Strings().find(id);
  return it == Strings().end() ? std::string() : it->second;
}

// The pointer refers into a static map that is never modified after it is built, and map nodes do
// not move, so the pointer stays valid for the rest of the run.
const MenuDef* FindMenuResource(int id) {
  auto it = Menus().find(id);
  return it == Menus().end() ? nullptr : &it->second;
}

// The popup menus by id. Their top item is the menu's internal name; the
// items of the oscilloscope's menus are added by the oscilloscope's own code.
const std::vector<MenuDef>& PopupMenuResources() {
  // Vector order is the order in which the popup menus are registered.
  static const std::vector<MenuDef> table = {
      {119, "Edit", {}},
      {345, "示波器弹出菜单", PlotModeItems()},
      {346, "函数发生器弹出菜单", [] {
         // Copies the plot-mode items, then adds a separator and Save, for eight top-level items.
         std::vector<Item> v = PlotModeItems();
         v.push_back(Sep());
         v.push_back(Cmd(33001, "保存(&S)\tCtrl+S"));
         return v;
       }()},
      {492, "记录仪弹出菜单", PlotModeItems()},
      {464, "示波器文件弹出菜单", {Cmd(32988, "导入分析"), Cmd(32933, "打开文件"), Cmd(32935, "删除文件")}},
      {489, "示波器文件多选择文件菜单", {Cmd(32935, "删除选中文件")}},
      {443, "函数发生器文件菜单", {Cmd(32911, "打开文件"), Cmd(32934, "删除文件")}},
      {488, "函数发生器多选择文件菜单", {Cmd(32934, "删除选中文件")}},
      {490, "记录仪文件弹出菜单", {Cmd(32997, "导入分析"), Cmd(32998, "打开文件"), Cmd(32999, "删除文件")}},
      {491, "记录仪文件多选择文件菜单", {Cmd(32999, "删除选中文件")}},
      {487, "函数发生器滤波器文件菜单", {Cmd(32986, "删除文件")}},
  };
  return table;
}

const ToolBarDef* FindToolBarResource(int id) {
  auto it = ToolBars().find(id);
  return it == ToolBars().end() ? nullptr : &it->second;
}

std::string CommandText(int id) {
  auto it = CommandTexts().find(id);
  return it == CommandTexts().end() ? std::string() : it->second;
}
