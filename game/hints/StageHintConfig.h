#pragma once
// One stage's entry in a hint table: the templates shown for that stage, in showing order.
#include <string>
#include <vector>

struct StageHintConfig {
  // The stage key this entry was written for; lookups go by the table's key, not by this.
  std::string stageId;
  // Resource paths of object templates ("Hints/Level01_1"), resolved only when used.
  std::vector<std::string> prefabPathList;

  bool operator==(const StageHintConfig&) const = default;
};
