/*
 * Keeps stage entries in a hash map and moves them between memory and JSON text. LoadResource
 * empties the map, reads the resource and hands its text to ReadJsonText, which fills a separate
 * map and puts it in place only when every entry was valid. Save goes the other way: ToJsonText
 * walks SortedKeys so that equal tables give equal text, which is written to a temporary file and
 * renamed over the target. SetConfig changes memory alone, while DestoryConfig also saves.
 */
#include "game/hints/HintTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/core/Runtime.h"

namespace {
using OrderedJson = nlohmann::ordered_json;

// A key that is a whole decimal number, as stage keys are.
bool NumericKey(const std::string& key, long long& out) {
  if (key.empty()) return false;
  // from_chars stops at the first character that does not belong to a number, so "12a" leaves end
  // short of the text's end and is refused below. A value too large for long long sets ec and is
  // refused too.
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
  return ec == std::errc() && end == key.data() + key.size();
}

// Checks one stage entry and reads it; the reason is filled when it does not fit the format.
bool ReadEntry(const nlohmann::json& j, StageHintConfig& out, std::string& why) {
  if (!j.is_object()) {
    why = "expected an object, got " + std::string(j.type_name());
    return false;
  }
  // Both members are optional: a missing one leaves its field empty, and unknown members are
  // ignored. Only a wrong type is an error.
  if (auto it = j.find("stageId"); it != j.end()) {
    if (!it->is_string()) {
      why = "\"stageId\" must be a string, got " + std::string(it->type_name());
      return false;
    }
    out.stageId = it->get<std::string>();
  }
  if (auto it = j.find("prefabPathList"); it != j.end()) {
    if (!it->is_array()) {
      why = "\"prefabPathList\" must be an array, got " + std::string(it->type_name());
      return false;
    }
    // A bad element can leave out partly filled; ReadJsonText discards the entry in that case.
    for (std::size_t i = 0; i < it->size(); ++i) {
      const auto& p = (*it)[i];
      if (!p.is_string()) {
        why = "\"prefabPathList\"[" + std::to_string(i) + "] must be a string, got " + std::string(p.type_name());
        return false;
      }
      out.prefabPathList.push_back(p.get<std::string>());
    }
  }
  return true;
}
}  // namespace

HintTable::HintTable() { configs.reserve(50); }

const StageHintConfig* HintTable::GetConfig(const std::string& stageId) const {
  auto it = configs.find(stageId);
  return it == configs.end() ? nullptr : &it->second;
}

void HintTable::SetConfig(const std::string& stageId, StageHintConfig config) { configs[stageId] = std::move(config); }

void HintTable::DestoryConfig(const std::string& stageId) {
  configs.erase(stageId);
  Save();
}

std::vector<std::string> HintTable::SortedKeys() const {
  std::vector<std::string> keys;
  keys.reserve(configs.size());
  for (auto& [k, v] : configs) keys.push_back(k);
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    long long na = 0, nb = 0;
    bool ia = NumericKey(a, na), ib = NumericKey(b, nb);
    // Numeric keys come before the others and compare by value, so "2" precedes "10".
    if (ia != ib) return ia;
    if (ia && na != nb) return na < nb;
    // Also decides between numeric keys of equal value, such as "07" and "7". Without it they
    // would count as equivalent and their order could follow the hash map's.
    return a < b;
  });
  return keys;
}

std::string HintTable::ToJsonText() const {
  // The ordered JSON type keeps insertion order; the default one would sort keys as text and put
  // "10" before "2".
  OrderedJson table = OrderedJson::object();
  for (const std::string& key : SortedKeys()) {
    const StageHintConfig& c = configs.at(key);
    OrderedJson entry = OrderedJson::object();
    entry["stageId"] = c.stageId;
    entry["prefabPathList"] = c.prefabPathList;
    table[key] = std::move(entry);
  }
  OrderedJson doc = OrderedJson::object();
  doc["configs"] = std::move(table);
  return doc.dump(2) + "\n";
}

bool HintTable::ReadJsonText(const std::string& text, const std::string& sourceName) {
  auto fail = [&](const std::string& why) {
    pel::Debug::LogError("[Hint] " + sourceName + ": " + why + "; no entries were read");
    return false;
  };
  nlohmann::json doc;
  std::string readError;
  if (!pel::ReadJson(text, sourceName, doc, readError)) {
    pel::Debug::LogError("[Hint] " + readError + "; no entries were read");
    return false;
  }
  if (!doc.is_object()) return fail("expected an object at the top, got " + std::string(doc.type_name()));
  std::unordered_map<std::string, StageHintConfig> read;
  read.reserve(50);
  // An absent or null "configs" is a valid empty table, so it replaces the old entries with none.
  if (auto it = doc.find("configs"); it != doc.end() && !it->is_null()) {
    if (!it->is_object()) return fail("\"configs\" must be an object, got " + std::string(it->type_name()));
    for (auto e = it->begin(); e != it->end(); ++e) {
      StageHintConfig config;
      std::string why;
      if (!ReadEntry(e.value(), config, why)) return fail("at \"configs\"/\"" + e.key() + "\": " + why);
      read.emplace(e.key(), std::move(config));
    }
  }
  // Reached only after all entries were read, so the failure returns above leave the old table
  // untouched.
  configs = std::move(read);
  return true;
}

void HintTable::LoadResource(const std::string& path) {
  // Clearing first is what makes a failed load end empty, since ReadJsonText keeps the table it
  // finds.
  configs.clear();
  auto* rt = pel::Runtime::CurrentOrNull();
  if (!rt) {
    pel::Debug::LogError("[Hint] " + path + ": no runtime to read resources from; the table is left empty");
    return;
  }
  auto text = rt->resources().ReadText(path, ".json");
  if (!text) {
    pel::Debug::LogError("[Hint] " + path + ".json: missing; the table is left empty");
    return;
  }
  ReadJsonText(*text, path + ".json");
}

bool HintTable::Save() const {
  namespace fs = std::filesystem;
  // The file Load reads: the table's resource path with the resource extension.
  const fs::path target(filePath() + ".json");
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (ec) {
      pel::Debug::LogError("[Hint] cannot create the folder " + target.parent_path().string() + ": " + ec.message());
      return false;
    }
  }
  // Written beside the target and moved over it, so a failed write never leaves half a table.
  fs::path temp = target;
  // The process id keeps two processes that save the same table from writing into one temporary
  // file.
  temp += ".saving-" + std::to_string(::getpid());
  {
    // The enclosing block closes the stream before the rename below.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string text = ToJsonText();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Pushes buffered bytes out now, so that a write error such as a full disk shows in the check
    // that follows.
    out.flush();
    if (!out) {
      pel::Debug::LogError("[Hint] cannot write " + temp.string() + ": " + std::strerror(errno));
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    pel::Debug::LogError("[Hint] cannot replace " + target.string() + ": " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}
