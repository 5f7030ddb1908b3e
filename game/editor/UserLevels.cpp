/*
 * Keeps the player's levels as one JSON file each and turns them into what the play scene needs.
 * Paths come from PathOf, which refuses invalid names, and all reading goes through ReadLevelFile,
 * whether the file is the game's own or comes from outside. Import and Export are built on the
 * same reading and writing steps, while the functions for the running game only add its data
 * folder.
 */
#include "game/editor/UserLevels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/FileWrite.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "game/editor/LevelFile.h"

namespace fs = std::filesystem;

std::string UserLevels::PathOf(const std::string& dataDir, const std::string& name) {
  // The name is checked before it becomes part of a path; callers take the empty result as a
  // refusal.
  if (!LevelFile::IsValidName(name)) return {};
  return (fs::path(dataDir) / kFolder / (name + ".json")).string();
}

std::vector<std::string> UserLevels::List(const std::string& dataDir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code form a missing folder gives an empty list instead of an exception, and an
  // error on the way ends the walk with the names found so far.
  for (fs::directory_iterator it(fs::path(dataDir) / kFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".json" || !it->is_regular_file(ec)) continue;
    const std::string stem = p.stem().string();
    if (LevelFile::IsValidName(stem)) names.push_back(stem);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool UserLevels::ReadLevelFile(const std::string& file, UserLevel& out, std::string& error) {
  std::error_code ec;
  // The status follows symbolic links, so a link to a regular file is accepted.
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    error = file + ": no such file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = file + ": not a regular file";
    return false;
  }
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  const auto size = fs::file_size(file, ec);
  if (ec || size > LevelFile::kMaxBytes) {
    error = file + ": " +
            (ec ? ec.message()
                : std::to_string(size) + " bytes, more than a level may be (" + std::to_string(LevelFile::kMaxBytes) +
                      ")");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text;
  text.resize(static_cast<std::size_t>(size));
  // A read that comes up short, as when the file shrank after its size was taken, fails here too.
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    error = file + ": cannot be read";
    return false;
  }
  std::string why;
  if (!LevelFile::Read(text, out, why)) {
    error = file + ": " + why;
    return false;
  }
  return true;
}

bool UserLevels::Save(const std::string& dataDir, const UserLevel& level, std::string& error) {
  const std::string path = PathOf(dataDir, level.name);
  if (path.empty()) {
    error = "'" + level.name + "' is not a level name (letters, digits, '_', '-', spaces; at most " +
            std::to_string(LevelFile::kMaxNameBytes) + ")";
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  return pel::WriteFileWhole(path, LevelFile::Write(level), error);
}

bool UserLevels::Load(const std::string& dataDir, const std::string& name, UserLevel& out, std::string& error) {
  const std::string path = PathOf(dataDir, name);
  if (path.empty()) {
    error = "'" + name + "' is not a level name";
    return false;
  }
  // Read into a local level first, so out keeps its old value on each failure, the name check
  // below included.
  UserLevel level;
  if (!ReadLevelFile(path, level, error)) return false;
  // A file renamed by hand would otherwise be listed under one name and saved under another.
  if (level.name != name) {
    error = path + ": the level inside is named '" + level.name + "'";
    return false;
  }
  out = std::move(level);
  return true;
}

bool UserLevels::Import(const std::string& dataDir, const std::string& file, std::string& name, std::string& error) {
  UserLevel level;
  if (!ReadLevelFile(file, level, error)) return false;
  // The mark is a hash anyone can compute for any content, so a file from outside could claim a
  // proof it never had: a level that comes in is proven here, by Prove, before it shows as proven.
  level.proof.clear();
  std::error_code ec;
  // For an invalid name PathOf is empty and nothing exists there, so the refusal comes from Save,
  // with its reason.
  if (fs::exists(PathOf(dataDir, level.name), ec)) {
    error = file + ": a level named '" + level.name + "' is already in My levels";
    return false;
  }
  if (!Save(dataDir, level, error)) return false;
  name = level.name;
  return true;
}

UserLevels::ImportReport UserLevels::ImportFolder(const std::string& dataDir) {
  ImportReport report;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(dataDir) / kImports, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  // Directory order is unspecified; sorting makes the result repeatable. When two files carry the
  // same level name, the first by path is imported and the second refused. The files stay in
  // Imports, so a later run refuses them while their levels are kept.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string name, error;
    if (Import(dataDir, file.string(), name, error)) report.imported.push_back(name);
    else report.refused.push_back(error);
  }
  return report;
}

bool UserLevels::Export(const std::string& dataDir, const std::string& name, const std::string& file,
                        std::string& error) {
  UserLevel level;
  // The level is read and written anew rather than copied as bytes, so a file that does not load
  // is never exported.
  if (!Load(dataDir, name, level, error)) return false;
  return pel::WriteFileWhole(file, LevelFile::Write(level), error);
}

std::shared_ptr<const pel::Template> UserLevels::TemplateOf(const UserLevel& level) {
  return pel::Template::FromText(LevelFile::TemplateText(level), "user:" + level.name, false);
}

UserLevelPlay UserLevels::PlayOf(const UserLevel& level) {
  UserLevelPlay play{level.name, TemplateOf(level), level.ink, {}};
  // Counts each hint text, also those left out below: if the second of three gives no template,
  // the hints kept are hint1 and hint3.
  int k = 0;
  for (const std::string& text : LevelFile::HintTexts(level)) {
    auto hint = pel::Template::FromText(text, "user:" + level.name + "/hint" + std::to_string(++k), false);
    if (hint && hint->root()) play.hints.push_back(std::move(hint));
  }
  return play;
}

std::vector<std::string> UserLevels::ListOfRunningGame() { return List(pel::Runtime::Current().dataDir()); }

bool UserLevels::IsProvenInRunningGame(const std::string& name) {
  UserLevel level;
  std::string error;
  // A level that cannot be loaded counts as not proven, and the reason is dropped.
  return Load(pel::Runtime::Current().dataDir(), name, level, error) && LevelFile::IsProven(level);
}

bool UserLevels::LoadPlay(const std::string& name, UserLevelPlay& out, std::string& error) {
  UserLevel level;
  if (!Load(pel::Runtime::Current().dataDir(), name, level, error)) return false;
  UserLevelPlay play = PlayOf(level);
  // A template that was made but reported errors is refused as well, so a level is not played with
  // parts missing.
  if (!play.level || !play.level->root() || play.level->errorCount() > 0) {
    error = "its template could not be made";
    return false;
  }
  out = std::move(play);
  return true;
}
