#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "servers/logserver/Record.h"

namespace pel::logserver {

// Raised when the database cannot be reached or refuses a statement; the server answers 503
// and the client's record counts as not stored.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class InsertOutcome { Stored, Duplicate };

// Where records live. Safe to call from many threads at once; every text that comes from a
// request reaches the database as a bound parameter only.
class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // Stores one record. A record whose non-empty record id is already stored is left alone and
  // reported as Duplicate, also when another server process stored it. `done` is called once
  // the record's commit is over (on a thread of the store's), with the outcome or the
  // StoreError; records that come together are committed together.
  using InsertDone = std::function<void(InsertOutcome, std::exception_ptr)>;
  virtual void InsertAsync(NewRecord record, InsertDone done) = 0;
  // The same, waiting for the outcome; throws the StoreError.
  InsertOutcome Insert(const NewRecord& record);

  // Every record of a project dated in [fromMillis, toMillis), oldest first.
  virtual void ForEachInRange(const std::string& project, int64_t fromMillis, int64_t toMillis,
                              const std::function<void(const StoredRecord&)>& visit) = 0;

  // The per-day digests the reports read (see Rollup.h). A day's mark grows whenever a record
  // dated on it is stored; a digest made from the day's records remembers the mark it saw, and is
  // out of date while the day's mark differs.
  virtual std::vector<std::pair<int64_t, int64_t>> DayMarks(const std::string& project) = 0;  // day, mark
  virtual std::vector<std::pair<int64_t, int64_t>> DigestMarks(const std::string& project) = 0;
  // The digests of days fromDay..toDay, in day order, one at a time.
  virtual void ForEachDigest(const std::string& project, int64_t fromDay, int64_t toDay,
                             const std::function<void(int64_t day, const std::string& digest)>& visit) = 0;
  virtual void PutDigest(const std::string& project, int64_t day, int64_t mark, const std::string& digest) = 0;
  // The numbers of these players (given at their first digest), in the same order; each
  // player's first day becomes `day` where that is earlier.
  virtual std::vector<int64_t> PlayerIds(const std::string& project, int64_t day,
                                         const std::vector<std::string>& uuids) = 0;
  // Players (by number) first seen on fromDay..toDay, with that day; and the first such day of
  // all, if any.
  virtual std::vector<std::pair<int64_t, int64_t>> FirstDays(const std::string& project, int64_t fromDay,
                                                             int64_t toDay) = 0;
  virtual std::optional<int64_t> FirstDayOfAll(const std::string& project) = 0;

  // Number of records stored for a project.
  virtual int64_t Count(const std::string& project) = 0;

  // Removes every record dated before the given UTC day; returns how many went (PostgreSQL
  // drops whole days and answers -1 when it cannot tell).
  virtual int64_t DropBefore(int64_t day) = 0;

  // "sqlite" or "postgresql", and a description of the database safe to log (no password).
  virtual std::string Engine() const = 0;
  virtual std::string Describe() const = 0;
};

// Opens (creating and migrating the schema as needed) the store a location names:
//   postgresql://... or postgres://...  a PostgreSQL database (libpq connection URI)
//   sqlite:PATH or a plain PATH          an SQLite file, created when absent
std::unique_ptr<RecordStore> OpenRecordStore(const std::string& location);

}  // namespace pel::logserver
