#pragma once
// The player's own levels: one file each (LevelFile) in the UserLevels folder of the data
// folder, written beside and renamed into place like every file the game keeps, so a crash
// leaves the old level or the new one, never half of one. Import and export move a level in and
// out as that one file; a file from outside is read as strictly as any resource and, when it is
// refused, nothing in the data folder changes. Any thread; the data folder is passed in.
#include <memory>
#include <string>
#include <vector>

#include "game/editor/UserLevel.h"
#include "game/flow/LevelStart.h"

namespace pel {
class Template;
}

class UserLevels {
 public:
  static constexpr const char* kFolder = "UserLevels";

  // dataDir/UserLevels/NAME.json; empty for a name LevelFile::IsValidName refuses.
  static std::string PathOf(const std::string& dataDir, const std::string& name);
  // The names of the levels kept, sorted; files that are not levels' are left out.
  static std::vector<std::string> List(const std::string& dataDir);
  // Writes level under its name, replacing a level of that name. False with the reason.
  static bool Save(const std::string& dataDir, const UserLevel& level, std::string& error);
  // Reads the level of that name. False with the reason; out is then unchanged.
  static bool Load(const std::string& dataDir, const std::string& name, UserLevel& out, std::string& error);
  // Adds the level in file to the player's levels under the name it carries; a level of that
  // name already kept is not replaced. False with the reason; name is the level's name on success.
  static bool Import(const std::string& dataDir, const std::string& file, std::string& name, std::string& error);
  // Writes the level of that name as file (written beside and renamed). False with the reason.
  static bool Export(const std::string& dataDir, const std::string& name, const std::string& file, std::string& error);
  // The template the play scene instantiates for level: made from its parts (LevelFile), with
  // the path "user:NAME". Needs the component types registered.
  static std::shared_ptr<const pel::Template> TemplateOf(const UserLevel& level);
  // LevelStart's loader for --level user:NAME: the level of that name in the running game's
  // data folder, its template as TemplateOf makes it; false with the reason.
  static bool LoadPlay(const std::string& name, UserLevelPlay& out, std::string& error);
  // LevelStart's lister for the menu's My levels page: List of the running game's data folder.
  static std::vector<std::string> ListOfRunningGame();
  // LevelStart's proven check for that page: the running game's level of that name reads with
  // a mark of a proof of its content (LevelFile::IsProven).
  static bool IsProvenInRunningGame(const std::string& name);
  // What the play scene needs of level.
  static UserLevelPlay PlayOf(const UserLevel& level);
  // The folders a player moves level files through: Export writes NAME.json into Exports,
  // ImportFolder takes every .json file of Imports (each checked as Import does).
  static constexpr const char* kExports = "Exports";
  static constexpr const char* kImports = "Imports";
  struct ImportReport {
    std::vector<std::string> imported;  // names
    std::vector<std::string> refused;   // one reason per file refused
  };
  static ImportReport ImportFolder(const std::string& dataDir);
  // Reads a whole file of at most LevelFile::kMaxBytes, refusing anything but a regular file.
  static bool ReadLevelFile(const std::string& file, UserLevel& out, std::string& error);
};
