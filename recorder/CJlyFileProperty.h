#pragma once
// The data-file pane of the recorder. Its folder, toolbar and file tree come
// with the recorder's own work; until then it shows its caption.

#include "app/CPaneShell.h"

class CJlyFileProperty : public CPaneShell {
 public:
  explicit CJlyFileProperty(QWidget* parent = nullptr) : CPaneShell(parent) {}
};
