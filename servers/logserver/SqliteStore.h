#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "servers/logserver/RecordStore.h"

struct sqlite3;

namespace pel::logserver {

// The embedded default: one file in WAL mode, so reports read while records are written.
// Writes go through one connection on a thread of their own: records that arrive while a commit
// is under way wait and are then committed together, each answered only once its commit is
// done. Reads go through a second connection.
class SqliteStore : public RecordStore {
 public:
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void InsertAsync(NewRecord record, InsertDone done) override;
  void ForEachInRange(const std::string& project, int64_t fromMillis, int64_t toMillis,
                      const std::function<void(const StoredRecord&)>& visit) override;
  int64_t Count(const std::string& project) override;
  int64_t DropBefore(int64_t day) override;
  std::vector<std::pair<int64_t, int64_t>> DayMarks(const std::string& project) override;
  std::vector<std::pair<int64_t, int64_t>> DigestMarks(const std::string& project) override;
  void ForEachDigest(const std::string& project, int64_t fromDay, int64_t toDay,
                     const std::function<void(int64_t day, const std::string& digest)>& visit) override;
  void PutDigest(const std::string& project, int64_t day, int64_t mark, const std::string& digest) override;
  std::vector<int64_t> PlayerIds(const std::string& project, int64_t day,
                                 const std::vector<std::string>& uuids) override;
  std::vector<std::pair<int64_t, int64_t>> FirstDays(const std::string& project, int64_t fromDay,
                                                     int64_t toDay) override;
  std::optional<int64_t> FirstDayOfAll(const std::string& project) override;
  std::string Engine() const override { return "sqlite"; }
  std::string Describe() const override { return "SQLite file " + path_; }

 private:
  struct Pending {
    NewRecord record;
    InsertDone done;
    InsertOutcome outcome = InsertOutcome::Stored;
    std::exception_ptr error;
  };
  void CommitBatch(std::vector<Pending>& batch);
  void WriteLoop();

  std::string path_;
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::vector<Pending> waiting_;
  bool stopWriting_ = false;
  std::mutex writerMutex_;  // the writer connection: batches and the retention's deletes
  std::thread writeThread_;
  sqlite3* writer_ = nullptr;
  // Reports and exports read through connections of their own: the write-ahead log lets them
  // read at once, beside the writer.
  class ReadLease;
  std::mutex readMutex_;
  std::condition_variable readFree_;
  std::vector<sqlite3*> readers_;  // the idle ones
  std::vector<sqlite3*> allReaders_;
  // Copies the write-ahead log back into the file every second on a connection of its own, so
  // no record's commit waits for that copy and its flush.
  sqlite3* checkpointer_ = nullptr;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool closing_ = false;
  std::thread checkpointThread_;
};

}  // namespace pel::logserver
