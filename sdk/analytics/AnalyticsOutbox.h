#pragma once
// The log server client's durable outbox: every record waiting for the server's 2xx, as one
// row of a table in the preferences file (prefs.sqlite in the data folder), so that a record
// and the preference it consumes (the stored play time) change in one transaction. Records the
// server will never take (refused, or failed too often) move to a dead-letter table beside it,
// never silently away.
//
// Changes are queued and written by Commit as one transaction: the client commits once at the
// end of each frame, and before it sends a record that is not yet stored, so a burst of records
// costs one fsync and every record that can reach the server is on disk first. A file busy with
// another copy of the game fails at once (no waiting on the main thread) and a failing write
// (disk full) keeps its changes queued; Commit tries them again, the client once a second and
// at quit. Rows come back in the order they were made (seq). When the preferences live in
// memory (no data folder, or a file another process holds), the outbox does too, for this run
// only. Main thread only; needs a live Runtime.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class AnalyticsOutbox {
 public:
  struct Row {
    std::int64_t seq = 0;  // creation order, set when stored
    std::string id;        // record id: 32 lower-case hex digits
    std::string name;      // record kind, first path segment
    std::string uuid;      // user id, second path segment
    std::string body;      // compact JSON body
    std::string adsPos;    // an "ads" record still counting: its position; "" once complete
    int attempts = 0;      // answers that failed it so far
  };
  // A record moved to the dead letters, as stored.
  struct DeadLetter {
    std::string id, name, uuid, body;
    int attempts = 0;
    long status = 0;     // the last answer's status
    std::string reason;  // why it will not be sent again
  };

  // Opens (and creates) the outbox next to the preferences of the current Runtime.
  AnalyticsOutbox();
  ~AnalyticsOutbox();
  AnalyticsOutbox(const AnalyticsOutbox&) = delete;
  AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

  // True when rows are kept on disk.
  bool persistent() const { return persistent_; }

  // Queued changes, written by the next Commit. Add's clearPrefKey, when not empty, is removed
  // from the preferences in the same transaction as the row.
  void Add(Row row, const std::string& clearPrefKey = "");
  void UpdateBody(const std::string& id, const std::string& body);  // an "ads" record counting on
  void Complete(const std::string& id);                             // an "ads" record done counting
  void Attempted(const std::string& id, int attempts);
  void Remove(const std::string& id);  // removing a row that is gone does nothing
  void MoveToDeadLetters(const std::string& id, int attempts, long status, const std::string& reason);

  // Writes the queued changes in one transaction, then, beyond maxRecords rows (0: no cap),
  // removes the oldest, whose ids and names are appended to dropped. False (the changes stay
  // queued) when the file is busy or the write failed; the first failure of a kind is logged.
  bool Commit(int maxRecords, std::vector<Row>& dropped);
  // True when a change waits for Commit; true too for a record id whose row is not yet written.
  bool HasQueued() const { return !ops_.empty(); }
  bool IsQueued(const std::string& id) const;

  // Every stored row, oldest first.
  std::vector<Row> All();
  // Stored rows plus rows waiting to be written.
  std::int64_t Count() const { return count_ + queuedAdds_; }
  // Records in the dead-letter table (this connection's count, it being the only writer).
  std::int64_t DeadLetterCount() const { return deadCount_; }
  std::vector<DeadLetter> DeadLetters();

  // For tests that need a real failing write: the open connection.
  sqlite3* connection() const { return db_; }

 private:
  struct Op {
    enum Kind { Add, Body, Complete, Attempted, Remove, Dead } kind;
    Row row;  // Add: the row; others: row.id (and body / attempts)
    std::string clearPrefKey;
    long status = 0;
    std::string reason;
  };
  bool Exec(const char* sql);
  // The statement for sql (a literal: the cache is keyed by its address), prepared once.
  sqlite3_stmt* Prepared(const char* sql);
  bool Apply(const Op& op, std::int64_t& countDelta, std::int64_t& deadDelta);
  sqlite3* db_ = nullptr;
  bool persistent_ = false;
  std::int64_t count_ = 0;
  std::int64_t deadCount_ = 0;
  std::int64_t queuedAdds_ = 0;
  int lastMaxRecords_ = 0;
  std::vector<Op> ops_;
  std::map<const char*, sqlite3_stmt*> stmts_;
  std::unordered_map<std::string, std::int64_t> seqOf_;  // the stored rows' seqs by record id
  std::vector<std::string> txAdded_;                     // the running Commit's new rows
  std::unordered_set<std::string> txGone_;               // and the rows it removed
  std::string lastFailure_;                              // the last logged reason, so a lasting failure is logged once
};
