/*
 * Turns the callback insert into a waiting one, and picks the database engine from how a location
 * text begins.
 */
#include "servers/logserver/RecordStore.h"

#include <future>

#include "servers/logserver/PostgresStore.h"
#include "servers/logserver/SqliteStore.h"

namespace pel::logserver {

InsertOutcome RecordStore::Insert(const NewRecord& record) {
  std::promise<InsertOutcome> promise;
  auto outcome = promise.get_future();
  // The callback refers to the promise in this frame, which get() keeps alive until an outcome or
  // error is set.
  InsertAsync(record, [&promise](InsertOutcome o, std::exception_ptr error) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value(o);
    }
  });
  return outcome.get();
}

std::unique_ptr<RecordStore> OpenRecordStore(const std::string& location) {
  if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresStore>(location);
  }
  std::string path = location;
  if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
  // A bare "sqlite:" leaves an empty path and is refused here.
  if (path.empty()) throw StoreError("no SQLite file named");
  return std::make_unique<SqliteStore>(path);
}

}  // namespace pel::logserver
