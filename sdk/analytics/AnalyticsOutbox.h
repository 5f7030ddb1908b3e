#pragma once
// The log server client's durable outbox: every record waiting for the server's 2xx, as one
// row of a table in the preferences file (prefs.sqlite in the data folder), so that a record
// and the preference it consumes (the stored play time) change in one transaction. Each change
// is its own committed transaction, written through before the call returns, so a crash, a kill
// or a power loss keeps every record made. Rows come back in the order they were made (seq).
// When the preferences live in memory (no data folder, or a file another process holds), the
// outbox does too, for this run only. Main thread only; needs a live Runtime.
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

class AnalyticsOutbox {
 public:
  struct Row {
    std::int64_t seq = 0;  // creation order, set by Add
    std::string id;        // record id: 32 lower-case hex digits
    std::string name;      // record kind, first path segment
    std::string uuid;      // user id, second path segment
    std::string body;      // compact JSON body
    std::string adsPos;    // an "ads" record still counting: its position; "" once complete
  };

  // Opens (and creates) the outbox next to the preferences of the current Runtime.
  AnalyticsOutbox();
  ~AnalyticsOutbox();
  AnalyticsOutbox(const AnalyticsOutbox&) = delete;
  AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

  // True when rows are kept on disk.
  bool persistent() const { return persistent_; }

  // Stores row (setting row.seq) and, beyond maxRecords rows, removes the oldest, whose seqs
  // are appended to dropped; clearPrefKey, when not empty, is removed from the preferences in
  // the same transaction. False (logged) when nothing could be stored.
  bool Add(Row& row, int maxRecords, std::vector<Row>& dropped, const std::string& clearPrefKey = "");
  // Rewrites a row's body (an "ads" record counting on); false when it failed.
  bool UpdateBody(std::int64_t seq, const std::string& body);
  // Marks an "ads" record complete.
  bool Complete(std::int64_t seq);
  // Removes a row; removing a row that is gone does nothing.
  bool Remove(std::int64_t seq);
  // Every row, oldest first.
  std::vector<Row> All();
  // Number of rows (kept by this connection, which is the only writer).
  std::int64_t Count() const;

 private:
  bool Exec(const char* sql);
  sqlite3* db_ = nullptr;
  bool persistent_ = false;
  std::int64_t count_ = 0;
};
