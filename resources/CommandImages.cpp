#include "resources/CommandImages.h"

#include <map>

namespace {

const std::map<int, std::string_view>& Table() {
  // Every toolbar of the program takes its pictures from here: add a
  // command's entry and each button that carries the command shows it.
  static const std::map<int, std::string_view> table = {
      // Standard toolbars of the main frame and the oscilloscope.
      {33001, "document-save"},  // 保存图片
      {57664, "help-about"},     // 关于
      // Zoom/move toolbars.
      {32858, "zoom-select"},  // 区域放大
      {32860, "zoom-in-x"},    // 水平放大
      {32865, "zoom-out-x"},   // 水平缩小
      {32867, "zoom-in-y"},    // 竖直放大
      {32870, "zoom-out-y"},   // 竖直缩小
      {32871, "arrow-left"},   // 左移
      {32872, "arrow-right"},  // 右移
      {32882, "arrow-up"},     // 上移
      {32883, "arrow-down"},   // 下移
      // Track/select toolbars.
      {32995, "transform-move"},      // 拖动
      {32899, "crosshairs"},          // 鼠标跟踪
      {32900, "select-rectangular"},  // 区域选择
      // The oscilloscope's window-layout toolbar.
      {57650, "window-duplicate"},       // 层叠
      {57651, "view-split-left-right"},  // 垂直平铺 (side by side)
      {57652, "view-split-top-bottom"},  // 水平平铺 (one above the other)
      {57649, "view-list-icons"},        // 排列图标
      // The oscilloscope's acquisition pane (the two frame-grab lists carry
      // their choice as text).
      {32937, "tools-wizard"},          // 自动检测
      {32948, "media-playback-pause"},  // 暂停\运行
      {32949, "camera-photo"},          // 抓帧
      // Data-file and filter-file panes: reload the folder.
      {32936, "view-refresh"},  // 刷新
      {32913, "view-refresh"},  // 刷新 (generator)
      // The generator's generate button and the kinds of its menu (the
      // button shows the picture of the kind it will make).
      {32909, "document-new"},    // 生成
      {32924, "audio-x-wav"},     // 生成wav文件
      {32925, "text-x-hex"},      // 生成hex文件
      {32926, "text-x-generic"},  // 生成mif文件
      {32927, "text-plain"},      // 生成txt文件
      // The oscilloscope's analysis pane: the new-view button shows the
      // picture of the kind of view it opens.
      {32969, "window-new"},         // 新建视图
      {32973, "office-chart-line"},  // 波形视图
      {32974, "draw-ellipse"},       // 李萨茹视图
      {32975, "office-chart-bar"},   // 相关/频谱视图
      // The recorder's settings pane.
      {32989, "media-record"},  // 开始记录
  };
  return table;
}

}  // namespace

std::string_view CommandIconName(int id) {
  auto it = Table().find(id);
  return it == Table().end() ? std::string_view() : it->second;
}

std::vector<int> CommandsWithImages() {
  std::vector<int> ids;
  for (const auto& [id, name] : Table()) ids.push_back(id);
  return ids;
}
