#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "servers/logserver/RecordStore.h"

struct pg_conn;

namespace pel::logserver {

// For a maker with more than one server machine: any number of server processes write to one
// PostgreSQL database. Records are partitioned by the day they are dated on (one table per UTC
// day, made when its first record comes), so old days are dropped whole; their ids are kept in
// a table of their own, whose key makes a record sent twice, to the same or another process,
// on the same or another day, land once. Each process keeps a small pool of connections;
// records that arrive together are committed together, a few transactions at a time.
class PostgresStore : public RecordStore {
 public:
  explicit PostgresStore(const std::string& uri, size_t maxConnections = 8);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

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
  std::string Engine() const override { return "postgresql"; }
  std::string Describe() const override { return description_; }

 private:
  class Lease;
  struct Pending {
    NewRecord record;
    InsertDone done;
    InsertOutcome outcome = InsertOutcome::Stored;
    std::exception_ptr error;
  };
  pg_conn* Connect();
  pg_conn* Acquire();
  void Release(pg_conn* conn);
  // `prepared` says whether the connection holds the batch statement already; it is made once per
  // connection, so a batch costs no parsing and planning.
  void CommitBatch(pg_conn* conn, std::vector<Pending>& batch, int slot, bool& prepared);
  void WriteLoop(int slot);
  void EnsurePartition(pg_conn* conn, int64_t day);

  std::string uri_;
  std::string description_;
  size_t maxConnections_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<pg_conn*> idle_;
  size_t open_ = 0;

  // Records waiting for a commit, and the threads that commit them, a batch each at a time.
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<Pending> waiting_;
  bool stopWriting_ = false;
  std::vector<std::thread> writers_;

  std::mutex partitionMutex_;
  std::set<int64_t> partitions_;  // days whose table is known to exist
};

}  // namespace pel::logserver
