#pragma once
// The data-file pane of the generator. Its folder, toolbar and file tree come
// with the generator's own work; until then it shows its caption.

#include "app/CPaneShell.h"

class CHsfFileProperty : public CPaneShell {
 public:
  explicit CHsfFileProperty(QWidget* parent = nullptr) : CPaneShell(parent) {}
};
