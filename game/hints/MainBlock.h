#pragma once
// The main block table: the menu's falling blocks keep their template paths under key "0".
// Same format and operations as the stage hint table.
#include <memory>
#include <string>

#include "game/hints/HintTable.h"

class MainBlock : public HintTable {
 public:
  // "Vantu/Main/MainBlock"
  static const std::string& FilePath();
  // Reads the resource at FilePath(). Never null: a missing or malformed resource is logged
  // and gives an empty table.
  static std::shared_ptr<MainBlock> Load();

  const std::string& filePath() const override { return FilePath(); }
};
