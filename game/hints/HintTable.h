#pragma once
// A table of StageHintConfig entries by stage key, read from and written to a JSON text
// resource of the form {"configs": {"0": {"stageId": "0", "prefabPathList": [...]}, ...}}.
// StageHint and MainBlock are two tables of this one format at two resource paths.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/hints/StageHintConfig.h"

class HintTable {
 public:
  HintTable();
  virtual ~HintTable() = default;

  std::unordered_map<std::string, StageHintConfig> configs;

  // The entry for stageId, or null when the key is absent. Valid until the table changes.
  const StageHintConfig* GetConfig(const std::string& stageId) const;
  // Inserts or replaces the entry; nothing is written to disk.
  void SetConfig(const std::string& stageId, StageHintConfig config);
  // Removes the entry if present, then saves the table (also when nothing was removed).
  void DestoryConfig(const std::string& stageId);
  // Writes the table as JSON to filePath() + ".json" relative to the working directory, the
  // file Load reads when the working directory is a resource folder, creating its folder. The old content is replaced
  // only once the new text is completely on disk. False (and a log entry) when it cannot be written.
  bool Save() const;

  // The stage keys in ascending numeric order (keys that are not numbers last, by text).
  std::vector<std::string> SortedKeys() const;
  // The table as JSON text, keys in SortedKeys order.
  std::string ToJsonText() const;
  // Fills the table from JSON text. A text that is not JSON, or whose members have the wrong
  // types, is logged with sourceName and the reason, and leaves the table as it was: a table
  // loaded from such a file stays empty.
  bool ReadJsonText(const std::string& text, const std::string& sourceName);

  virtual const std::string& filePath() const = 0;

 protected:
  // Loads the resource at path into this table; a missing or malformed resource is logged
  // and leaves the table empty.
  void LoadResource(const std::string& path);
};
