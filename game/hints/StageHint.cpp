/*
 * Loads the stage hint table from its fixed resource path; HintTable does the parsing.
 */
#include "game/hints/StageHint.h"

const std::string& StageHint::FilePath() {
  static const std::string path = "Vantu/Hint/StageHint";
  return path;
}

std::shared_ptr<StageHint> StageHint::Load() {
  auto table = std::make_shared<StageHint>();
  table->LoadResource(FilePath());
  return table;
}
