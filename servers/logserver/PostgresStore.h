#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "servers/logserver/RecordStore.h"

struct pg_conn;

namespace pel::logserver {

// For a maker with more than one server machine: any number of server processes write to one
// PostgreSQL database. Each process keeps a small pool of connections; the unique record id
// makes a record sent twice, to the same or another process, land once.
class PostgresStore : public RecordStore {
 public:
  explicit PostgresStore(const std::string& uri, size_t maxConnections = 8);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  InsertOutcome Insert(const NewRecord& record) override;
  void ForEachInRange(const std::string& project, int64_t fromMillis, int64_t toMillis,
                      const std::function<void(const StoredRecord&)>& visit) override;
  std::vector<std::pair<std::string, int64_t>> FirstSeen(const std::string& project, int64_t beforeMillis) override;
  int64_t Count(const std::string& project) override;
  std::string Engine() const override { return "postgresql"; }
  std::string Describe() const override { return description_; }

 private:
  class Lease;
  pg_conn* Connect();
  pg_conn* Acquire();
  void Release(pg_conn* conn);

  std::string uri_;
  std::string description_;
  size_t maxConnections_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<pg_conn*> idle_;
  size_t open_ = 0;
};

}  // namespace pel::logserver
