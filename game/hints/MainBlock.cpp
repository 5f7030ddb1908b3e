/*
 * Loads the main block table from its fixed resource path; HintTable does the parsing.
 */
#include "game/hints/MainBlock.h"

const std::string& MainBlock::FilePath() {
  static const std::string path = "Vantu/Main/MainBlock";
  return path;
}

std::shared_ptr<MainBlock> MainBlock::Load() {
  auto table = std::make_shared<MainBlock>();
  table->LoadResource(FilePath());
  return table;
}
