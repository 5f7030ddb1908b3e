/*
 * Picks the storage engine from the location's prefix: the two PostgreSQL schemes go to
 * PostgresStore unchanged, and everything else is taken as an SQLite file path.
 */
#include "servers/logserver/RecordStore.h"

#include "servers/logserver/PostgresStore.h"
#include "servers/logserver/SqliteStore.h"

namespace pel::logserver {

std::unique_ptr<RecordStore> OpenRecordStore(const std::string& location) {
  if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresStore>(location);
  }
  std::string path = location;
  if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
  // Reached by an empty location and by a bare "sqlite:".
  if (path.empty()) throw StoreError("no SQLite file named");
  return std::make_unique<SqliteStore>(path);
}

}  // namespace pel::logserver
