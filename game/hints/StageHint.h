#pragma once
// The stage hint table: for each level (key = its 0-based index as decimal text, "0" for the
// first level), the hint templates that show its solution, in order.
#include <memory>
#include <string>

#include "game/hints/HintTable.h"

class StageHint : public HintTable {
 public:
  // "Vantu/Hint/StageHint"
  static const std::string& FilePath();
  // Reads the resource at FilePath(). Never null: a missing or malformed resource is logged
  // and gives an empty table.
  static std::shared_ptr<StageHint> Load();

  const std::string& filePath() const override { return FilePath(); }
};
