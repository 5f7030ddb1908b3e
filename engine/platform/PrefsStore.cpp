/*
 * Serves preferences from an in-memory copy, rows_, and writes changes through to an SQLite file
 * in the runtime's data folder. The constructor opens and checks that file, rebuilds it from
 * whatever still reads when it is damaged, or falls back to memory alone, which a null db_ marks
 * from then on. A write goes through Change, which updates rows_, queues the change in pending_
 * and tries to commit; what the file refuses stays queued until SampleInput, a later write or the
 * final Flush gets it in. Reads first call Refresh, which reloads rows_ when another connection
 * has changed the file and lays the queued changes over the result.
 */
#include "engine/platform/PrefsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/core/Debug.h"

namespace pel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFileName = "prefs.sqlite";
// Frames between two tries of a change the file refused: soon for a lock another process holds
// for a moment, slower for a failing write (disk full), which is logged once.
constexpr long long kBusyRetryFrames = 15;
constexpr long long kFailedRetryFrames = 300;
// Opening may wait this long for another process's lock; writes never wait during the run.
constexpr int kOpenBusyMs = 1000;
// The destructor is the last chance to save, so it may wait this long for another process's lock.
constexpr int kLastFlushMs = 2000;

// Compares whole codes, which works because SQLite reports primary result codes unless extended
// ones are switched on.
bool IsCorruption(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }
// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Whole Unix seconds (UTC) of the system clock, for the names of files moved aside.
long long UnixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const char* TypeWord(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a float";
    case SQLITE_TEXT: return "a text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
  }
}

// Why a change to dir/file could not be written, or empty when it can. Checked with the
// process's own rights (a probe file), which is what SQLite will meet.
std::string WhyNotWritable(const fs::path& dir, const fs::path& file) {
  // The process id keeps two processes that start together from colliding on one probe name, and
  // O_EXCL makes sure an existing file is never opened in its place.
  const fs::path probe = dir / (std::string(kFileName) + ".probe-" + std::to_string(::getpid()));
  int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return {};
    return std::string("the folder cannot be written: ") + std::strerror(errno);
  }
  ::close(fd);
  ::unlink(probe.c_str());
  std::error_code ec;
  // A missing file needs no further check, as the folder probe has shown one can be created.
  // Something that is not a regular file also passes here, and Open deals with it.
  if (fs::exists(file, ec) && fs::is_regular_file(file, ec)) {
    fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::string("the file cannot be written: ") + std::strerror(errno);
    ::close(fd);
  }
  return {};
}

// A file name as an SQLite URI path.
std::string UriPath(const std::string& file) {
  // Escapes what would end or alter the path part of a URI, along with controls, spaces and
  // non-ASCII bytes: "a b?" becomes "a%20b%3F". The loop variable is unsigned so that a byte such
  // as 0xC3 gives "%C3" and not a sign-extended number.
  std::string out;
  for (unsigned char c : file) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Opens a file to read it only: directly, or where the folder allows no journal files to be
// made, as an immutable snapshot.
sqlite3* OpenForReading(const std::string& file, std::string& why) {
  // The plain open comes first because it respects locks and the write-ahead log; immutable=1
  // makes SQLite skip both, so it is only the fallback. The caller closes the connection returned.
  // On null, why holds the reason of the last try.
  for (bool immutable : {false, true}) {
    sqlite3* db = nullptr;
    const std::string name = immutable ? "file:" + UriPath(file) + "?immutable=1" : file;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0), nullptr);
    // sqlite3_open_v2 hardly touches the file, so a small query forces a real read and brings out
    // a bad header or an unusable journal here.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return db;
    // The message belongs to the connection, so it is copied before the close. db is null only
    // when SQLite could not allocate it.
    why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
  }
  return nullptr;
}

PrefsStore::Value ColumnValue(sqlite3_stmt* s, int column) {
  PrefsStore::Value v;
  // The type is asked for before the value is fetched, since fetching may convert the column and
  // leave its type undefined.
  v.type = sqlite3_column_type(s, column);
  switch (v.type) {
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(s, column); break;
    case SQLITE_FLOAT: v.f = sqlite3_column_double(s, column); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* data = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, column))
                                               : sqlite3_column_blob(s, column);
      // The length is asked for after the pointer, the order SQLite wants, so that it describes
      // the form just fetched. A zero-length blob comes back as a null pointer and leaves bytes
      // empty.
      const int n = sqlite3_column_bytes(s, column);
      if (data && n > 0) v.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(n));
      break;
    }
    default: v.type = SQLITE_NULL;
  }
  return v;
}

// Takes the length from SQLite and not from a terminator, so a key with a zero byte inside
// survives. A NULL key becomes the empty string.
std::string ColumnKey(sqlite3_stmt* s, int column) {
  const unsigned char* text = sqlite3_column_text(s, column);
  const int n = sqlite3_column_bytes(s, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n)) : std::string();
}

// Returns SQLite's result code. An empty std::string still has a non-null data(), so an empty text
// is stored as a text and does not turn into NULL. SQLITE_TRANSIENT makes SQLite copy the bytes,
// so v need not outlive the call.
int BindValue(sqlite3_stmt* s, int index, const PrefsStore::Value& v) {
  switch (v.type) {
    case SQLITE_INTEGER: return sqlite3_bind_int64(s, index, v.i);
    case SQLITE_FLOAT: return sqlite3_bind_double(s, index, v.f);
    case SQLITE_TEXT:
      return sqlite3_bind_text(s, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
    case SQLITE_BLOB:
      return sqlite3_bind_blob(s, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(s, index);
  }
}

// Every row that still reads from a damaged file. A scan stops at the first bad page, so the
// table is read from both ends and its key index from both ends too, each key looked up on
// its own. lost counts the rows known to exist that could not be read.
PrefsStore::Rows SalvageRows(const std::string& file, int& lost) {
  // Say keys a to e lie in order and the page of c is bad: the forward scan yields a and b, the
  // backward one e and d, and the index still names c. The single lookup of c then either rescues
  // it or raises lost to 1.
  PrefsStore::Rows rows;
  lost = 0;
  std::string why;
  sqlite3* db = OpenForReading(file, why);
  if (!db) return rows;
  std::set<std::string> known;
  auto scan = [&](const char* sql, bool keysOnly) {
    sqlite3_stmt* s = nullptr;
    // A statement that does not prepare, for example because the table or the named index is gone,
    // is skipped and the other scans still run.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string key = ColumnKey(s, 0);
      // known takes its copy before key is moved into rows. emplace keeps the first value found,
      // so a row met by both scans is stored once.
      known.insert(key);
      if (!keysOnly) rows.emplace(std::move(key), ColumnValue(s, 1));
    }
    sqlite3_finalize(s);
  };
  scan("SELECT key, value FROM prefs", false);
  scan("SELECT key, value FROM prefs ORDER BY rowid DESC", false);
  // SQLite gives this name to the index behind the table's TEXT primary key. Reading keys from it
  // alone avoids the table pages, which may be the damaged ones.
  scan("SELECT key FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key", true);
  scan("SELECT key FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key DESC", true);
  sqlite3_stmt* lookup = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &lookup, nullptr) == SQLITE_OK) {
    for (const std::string& key : known) {
      if (rows.count(key)) continue;
      sqlite3_bind_text(lookup, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(lookup) == SQLITE_ROW) rows.emplace(key, ColumnValue(lookup, 0));
      else ++lost;
      // A statement must be reset before it can be bound again, also after a step that failed.
      sqlite3_reset(lookup);
      sqlite3_clear_bindings(lookup);
    }
    sqlite3_finalize(lookup);
  }
  sqlite3_close(db);
  return rows;
}

// The rows of every other table in the file (the analytics outbox and whatever else shares
// it), read the same way: from both ends, by rowid, each row once.
struct SavedTable {
  std::string name;
  std::vector<std::string> schema;  // CREATE TABLE, then its indexes
  int columns = 0;                  // rowid included
  // Keyed by rowid so the second scan can skip rows the first one found. Element 0 of each row is
  // the rowid again, and the declared columns follow from element 1.
  std::map<long long, std::vector<PrefsStore::Value>> rows;
};

// Doubles embedded quotes, the SQL rule for quoted identifiers: a"b becomes "a""b". Table and
// column names cannot be bound as parameters, so they are quoted this way.
std::string QuotedName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::vector<SavedTable> SalvageTables(const std::string& file) {
  std::vector<SavedTable> tables;
  std::string why;
  sqlite3* db = OpenForReading(file, why);
  if (!db) return tables;
  sqlite3_stmt* list = nullptr;
  // SQLite's own tables are left out because it creates them itself. The indexes it makes for keys
  // have no SQL text, so the index query below skips them, and they return with CREATE TABLE.
  if (sqlite3_prepare_v2(db,
                         "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'prefs' "
                         "AND name NOT LIKE 'sqlite_%' AND sql IS NOT NULL",
                         -1, &list, nullptr) == SQLITE_OK) {
    while (sqlite3_step(list) == SQLITE_ROW) tables.push_back({ColumnKey(list, 0), {ColumnKey(list, 1)}, 0, {}});
  }
  sqlite3_finalize(list);
  for (SavedTable& t : tables) {
    sqlite3_stmt* idx = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
                           -1, &idx, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(idx, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(idx) == SQLITE_ROW) t.schema.push_back(ColumnKey(idx, 0));
    }
    sqlite3_finalize(idx);
    // The descending pass reaches the rows behind a bad page that ended the ascending one.
    for (const char* order : {"", " ORDER BY rowid DESC"}) {
      const std::string sql = "SELECT rowid, * FROM " + QuotedName(t.name) + order;
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) continue;
      t.columns = sqlite3_column_count(s);
      while (sqlite3_step(s) == SQLITE_ROW) {
        const long long rowid = sqlite3_column_int64(s, 0);
        if (t.rows.count(rowid)) continue;
        std::vector<PrefsStore::Value> row;
        for (int c = 0; c < t.columns; ++c) row.push_back(ColumnValue(s, c));
        t.rows.emplace(rowid, std::move(row));
      }
      sqlite3_finalize(s);
    }
  }
  sqlite3_close(db);
  return tables;
}

// Writes the saved tables into the fresh file in one transaction; the rows written per table.
std::vector<std::pair<std::string, std::size_t>> RestoreTables(sqlite3* db, const std::vector<SavedTable>& tables) {
  std::vector<std::pair<std::string, std::size_t>> counts;
  if (tables.empty() || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return counts;
  bool ok = true;
  for (const SavedTable& t : tables) {
    // Tables are created before their rows go in, and one failing statement gives up the whole
    // restore.
    for (const std::string& sql : t.schema)
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ok = false;
    if (!ok || t.columns == 0) break;
    // Every declared column, so a table whose key is its rowid (the outbox's seq) keeps it.
    std::string names;
    sqlite3_stmt* cols = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &cols, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(cols, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(cols) == SQLITE_ROW) names += (names.empty() ? "" : ", ") + QuotedName(ColumnKey(cols, 0));
    }
    sqlite3_finalize(cols);
    // t.columns counts the rowid, so a table with two declared columns has 3 and the text ends in
    // "VALUES(?1, ?2)". The loop below then binds row[1] to ?1 and row[2] to ?2; row[0], the bare
    // rowid, is not bound.
    std::string sql = "INSERT OR IGNORE INTO " + QuotedName(t.name) + "(" + names + ") VALUES(?1";
    for (int c = 2; c < t.columns; ++c) sql += ", ?" + std::to_string(c);
    sql += ")";
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr) != SQLITE_OK) {
      ok = false;
      break;
    }
    std::size_t written = 0;
    for (const auto& [rowid, row] : t.rows) {
      for (int c = 1; c < t.columns && c < static_cast<int>(row.size()); ++c) BindValue(ins, c, row[c]);
      // OR IGNORE steps over a row that breaks a constraint, and sqlite3_changes is then 0, so
      // written counts only rows that went in.
      if (sqlite3_step(ins) == SQLITE_DONE) written += static_cast<std::size_t>(sqlite3_changes(db));
      sqlite3_reset(ins);
      sqlite3_clear_bindings(ins);
    }
    sqlite3_finalize(ins);
    counts.emplace_back(t.name, written);
  }
  // All tables go in or none do. The counts are emptied on failure so the caller's log does not
  // claim rows that were rolled back.
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    counts.clear();
  }
  return counts;
}

}  // namespace

PrefsStore::PrefsStore() {
  std::string dir = Runtime::Current().dataDir();
  if (dir.empty()) {
    Debug::LogWarning("[Prefs] the runtime has no data folder; preferences of this run are kept in memory only");
  } else {
    const std::string file = (fs::path(dir) / kFileName).string();
    // Tested before SQLite sees the file, because opening for writing in such a folder would fail
    // later and less clearly. OpenReadOnly leaves db_ null, so writes of this run stay in rows_.
    if (std::string why = WhyNotWritable(dir, file); !why.empty()) {
      OpenReadOnly(dir, file, why);
      return;
    }
    std::string why;
    bool corrupt = false;
    bool opened = Open(file, why, corrupt);
    // Only a file SQLite calls damaged is moved; a locked or unreadable one is left alone, since
    // moving it would lose whatever it holds.
    if (!opened && corrupt) {
      int lost = 0;
      // Both salvages run while the damaged file is still under its own name; the second Open then
      // finds that name free and creates an empty database.
      Rows saved = SalvageRows(file, lost);
      const std::vector<SavedTable> tables = SalvageTables(file);
      if (MoveAside(file, why) && (opened = Open(file, why, corrupt))) {
        // The rescued rows are queued as ordinary changes, so if the commit below is refused they
        // stay pending and SampleInput tries again.
        for (auto& [key, value] : saved) pending_[key] = value;
        rows_ = std::move(saved);
        // Counted now because a successful commit empties pending_.
        std::size_t count = pending_.size();
        CommitPending();
        std::string detail = std::to_string(count) + " preferences";
        for (const auto& [name, n] : RestoreTables(db_, tables)) {
          count += n;
          detail += ", " + std::to_string(n) + " of " + name;
        }
        Debug::LogWarning("[Prefs] saved " + std::to_string(count) + " rows of the damaged store into the fresh one (" +
                          detail + "); " + std::to_string(lost) + " could not be read");
      }
    }
    if (opened) {
      path_ = file;
      return;
    }
    Debug::LogError("[Prefs] " + file + " cannot be used (" + why +
                    "); preferences of this run are kept in memory only");
  }
}

PrefsStore::~PrefsStore() {
  // Only an open store can still save; in a memory-only run db_ is null and nothing is reported as
  // lost here.
  if (db_ && pendingWrites() > 0 && !Flush(kLastFlushMs))
    Debug::LogError("[Prefs] " + std::to_string(pendingWrites()) + " changes could not be saved to " + path_);
  Close();
}

void PrefsStore::Close() {
  // Statements go first, because sqlite3_close refuses to close a connection that still has some.
  // The pointers are nulled so that a second Close does nothing.
  for (auto*& s : stmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void PrefsStore::OpenReadOnly(const std::string& dir, const std::string& file, const std::string& why) {
  readOnly_ = true;
  std::error_code ec;
  std::string readWhy;
  if (fs::exists(file, ec)) {
    if (sqlite3* db = OpenForReading(file, readWhy)) {
      // LoadRows reads through db_, so the connection is lent to it for this one load and closed
      // again. From then on the rows are a snapshot: Refresh returns at once without db_.
      db_ = db;
      // path_ is set only when the rows were read, and the warning below uses it to tell the two
      // outcomes apart.
      if (LoadRows(readWhy)) path_ = file;
      else rows_.clear();
      Close();
    }
  }
  Debug::LogWarning("[Prefs] " + dir + ": " + why + "; " +
                    (path_.empty() ? (readWhy.empty() ? std::string("no stored preferences to read")
                                                      : "the stored preferences cannot be read (" + readWhy + ")")
                                   : "the stored preferences were read") +
                    ", and this run's changes are kept in memory only");
  AddNotice(Notice::Kind::ReadOnly, dir);
}

// On success db_ is open, the statements are prepared and rows_ is filled. On failure db_ is null
// again, why names the reason, and corrupt tells the constructor whether the file may be moved
// aside and replaced.
bool PrefsStore::Open(const std::string& file, std::string& why, bool& corrupt) {
  corrupt = false;
  std::error_code ec;
  if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
    why = "not a regular file";
    corrupt = true;
    return false;
  }
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Copies the message before Close, since it lives in the connection.
  auto fail = [&](int code, const std::string& what) {
    why = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    corrupt = IsCorruption(code);
    Close();
    rows_.clear();
    return false;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_busy_timeout(db_, kOpenBusyMs);
  // WAL with a full sync: each committed Set is on disk before it returns, and a crash or a
  // kill mid-write leaves the previous state. Where WAL is unavailable the default rollback
  // journal with a full sync gives the same guarantee.
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // Other failures are let through, because the journal mode in force still works. Damage ends the
  // attempt, as this is the first statement to run against the file.
  if (rc != SQLITE_OK && IsCorruption(rc)) return fail(rc, "journal mode");
  // A deleted value (a secret moved to protected storage) leaves no bytes behind in the file.
  sqlite3_exec(db_, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr);
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "synchronous mode");
  // value has no declared type, so SQLite stores each value as it was bound: the text "8" stays a
  // text and is not turned into a number.
  rc = sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)", nullptr, nullptr,
                    nullptr);
  if (rc != SQLITE_OK) return fail(rc, "create table");

  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "integrity check");
  rc = sqlite3_step(check);
  // The text belongs to the statement, so it is copied before the finalize. A healthy file gives
  // the single row "ok"; otherwise the first row names the first problem.
  std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(rc, "integrity check");
  if (verdict != "ok") {
    why = "integrity check: " + verdict;
    corrupt = true;
    Close();
    return false;
  }

  // Keys and values are always bound parameters of these statements.
  static const char* const kSql[kStmtCount] = {
      "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      "DELETE FROM prefs WHERE key = ?1",
      "DELETE FROM prefs",
      "PRAGMA data_version",
  };
  // Each text goes into the slot of the same index, so kSql must keep the order of the constants
  // that CommitPending and Refresh use. Preparing also tests the table: the upsert does not
  // compile unless key is unique and both columns exist.
  for (int i = 0; i < kStmtCount; ++i) {
    rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    if (rc != SQLITE_OK) {
      // A database of another shape under our name: not ours to change, so set it aside.
      std::string what = sqlite3_errmsg(db_);
      Close();
      why = "unexpected schema: " + what;
      corrupt = true;
      return false;
    }
  }
  std::string loadWhy;
  // With -1 Refresh only notes the current version. It is noted before the rows are read, so a
  // change landing in between shows up as a newer version and is reloaded later; the other way
  // round it would be missed.
  dataVersion_ = -1;
  Refresh();
  if (!LoadRows(loadWhy)) {
    why = "read: " + loadWhy;
    corrupt = true;
    Close();
    rows_.clear();
    return false;
  }
  // From here on a lock held by another process never makes the frame loop wait.
  sqlite3_busy_timeout(db_, 0);
  return true;
}

// Fills a local map and swaps it in only after a complete scan, so a read that breaks off halfway
// leaves rows_ as it was.
bool PrefsStore::LoadRows(std::string& why) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &s, nullptr);
  Rows rows;
  while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    rows[ColumnKey(s, 0)] = ColumnValue(s, 1);
    // The loop condition steps only while rc is SQLITE_OK, so a row's SQLITE_ROW is turned back. A
    // complete scan leaves SQLITE_DONE, and anything else is an error.
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return false;
  rows_ = std::move(rows);
  return true;
}

void PrefsStore::Refresh() {
  if (!db_ || !stmts_[kDataVersion]) return;
  sqlite3_stmt* s = stmts_[kDataVersion];
  // data_version moves only when another connection commits, so this store's own writes cause no
  // reload. If it goes from 2 to 3, the rows are read again; if the query fails, the old number
  // stands and so do the rows.
  const long long version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : dataVersion_;
  sqlite3_reset(s);
  if (version == dataVersion_) return;
  const bool first = dataVersion_ < 0;
  dataVersion_ = version;
  if (first) return;
  // Another connection changed the file: its rows, with this run's pending changes over them.
  Rows kept = std::move(rows_);
  std::string why;
  if (!LoadRows(why)) {
    rows_ = std::move(kept);
    return;
  }
  // Same order as in CommitPending: the clear first, then the single changes, of which an empty
  // optional is a deletion. Without this a reload would bring back values this run has replaced or
  // deleted but not yet committed.
  if (pendingClear_) rows_.clear();
  for (auto& [key, value] : pending_) {
    if (value) rows_[key] = *value;
    else rows_.erase(key);
  }
}

bool PrefsStore::MoveAside(const std::string& file, const std::string& why) {
  std::string base = file + ".corrupt-" + std::to_string(UnixSecondsNow());
  std::string dest = base;
  std::error_code ec;
  // Finds a free name so that an earlier rescue is not overwritten: two in the second 1700000000
  // end in ".corrupt-1700000000" and ".corrupt-1700000000-2".
  for (int n = 2; fs::exists(dest, ec); ++n) dest = base + "-" + std::to_string(n);
  // The database itself moves first; if that fails, its journal files stay beside it untouched.
  fs::rename(file, dest, ec);
  if (ec) {
    Debug::LogError("[Prefs] " + file + " is damaged (" + why + ") and could not be moved to " + dest + ": " +
                    ec.message());
    return false;
  }
  // The journal files belong to the damaged database: they go with it, under the names SQLite
  // expects next to the moved file, so it can still be examined as it was.
  for (const char* suffix : {"-wal", "-journal"}) {
    if (fs::exists(file + suffix, ec)) fs::rename(file + suffix, dest + suffix, ec);
  }
  // The -shm file is only an index over the write-ahead log, which SQLite rebuilds, so it is not
  // worth keeping.
  fs::remove(file + "-shm", ec);
  Debug::LogWarning("[Prefs] " + file + " is damaged (" + why + "); moved it to " + dest +
                    " and started a fresh store");
  return true;
}

// Queues at most one notice of each kind, so a write that keeps failing does not fill the list.
void PrefsStore::AddNotice(Notice::Kind kind, std::string detail) {
  bool& told = kind == Notice::Kind::ReadOnly ? toldReadOnly_ : toldSaveFailed_;
  if (told) return;
  told = true;
  notices_.push_back({kind, std::move(detail)});
}

// Hands out the oldest notice and removes it; call until it returns nothing to drain the list.
std::optional<PrefsStore::Notice> PrefsStore::TakeNotice() {
  if (notices_.empty()) return std::nullopt;
  Notice n = std::move(notices_.front());
  notices_.erase(notices_.begin());
  return n;
}

// An empty value deletes the key. Memory changes first, so reads see the new state even when the
// file refuses it. True means committed to disk; false means the change is pending or, without
// db_, kept in memory only. A second change of a key replaces the first in pending_, so only the
// latest is written.
bool PrefsStore::Change(const std::string& key, std::optional<Value> value) {
  if (value) rows_[key] = *value;
  else rows_.erase(key);
  // The type may have changed, so a later mismatch is worth a new warning.
  mismatchLogged_.erase(key);
  if (!db_) return false;
  pending_[key] = std::move(value);
  return CommitPending();
}

bool PrefsStore::CommitPending() {
  if (!db_) return false;
  if (pending_.empty() && !pendingClear_) return true;
  // IMMEDIATE takes the write lock at the start, so another process's lock shows up here and not
  // halfway through the changes.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  auto step = [&](sqlite3_stmt* s) {
    int r = sqlite3_step(s);
    // The reset comes whatever the result, so the statement can be used for the next key and does
    // not hold the transaction open.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return r == SQLITE_DONE ? SQLITE_OK : r;
  };
  if (rc == SQLITE_OK && pendingClear_) rc = step(stmts_[kRemoveAll]);
  for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
    const std::string& key = it->first;
    sqlite3_stmt* s = stmts_[it->second ? kUpsert : kRemove];
    rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK && it->second) rc = BindValue(s, 2, *it->second);
    if (rc == SQLITE_OK) rc = step(s);
    else {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    if (failureLogged_) Debug::Log("[Prefs] the pending changes are saved to " + path_ + " now");
    pending_.clear();
    pendingClear_ = false;
    failureLogged_ = false;
    return true;
  }
  // Copied now because the ROLLBACK would replace the message.
  const std::string what = sqlite3_errmsg(db_);
  // Autocommit is on when no transaction is open, either because BEGIN failed or because SQLite
  // already rolled back; a ROLLBACK would then be an error itself.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  // A lock is expected to pass, so it is retried soon and without log or notice.
  if (IsBusy(rc)) {
    framesToRetry_ = kBusyRetryFrames;
    return false;
  }
  framesToRetry_ = kFailedRetryFrames;
  if (!failureLogged_) {
    failureLogged_ = true;
    Debug::LogError("[Prefs] could not save to " + path_ + ": " + what + "; the changes are kept and tried again");
  }
  AddNotice(Notice::Kind::SaveFailed, what);
  return false;
}

// Lends the connection a busy timeout for one commit and sets it back to 0, which the frame loop
// relies on. Without db_ there is nothing to save, which counts as done.
bool PrefsStore::Flush(int waitMs) {
  if (!db_) return true;
  if (waitMs > 0) sqlite3_busy_timeout(db_, waitMs);
  const bool done = CommitPending();
  if (waitMs > 0) sqlite3_busy_timeout(db_, 0);
  return done;
}

void PrefsStore::SampleInput() {
  if (!db_ || pendingWrites() == 0) return;
  // Counts frames down since the last refusal: after a busy file sets 15, the fifteenth call
  // reaches 0 and tries again.
  if (--framesToRetry_ > 0) return;
  CommitPending();
}

bool PrefsStore::WriteInt(const std::string& key, long long value) {
  Value v;
  v.type = SQLITE_INTEGER;
  v.i = value;
  return Change(key, std::move(v));
}

bool PrefsStore::WriteFloat(const std::string& key, double value) {
  Value v;
  v.type = SQLITE_FLOAT;
  v.f = value;
  return Change(key, std::move(v));
}

bool PrefsStore::WriteText(const std::string& key, const std::string& value) {
  Value v;
  v.type = SQLITE_TEXT;
  v.bytes = value;
  return Change(key, std::move(v));
}

bool PrefsStore::Delete(const std::string& key) { return Change(key, std::nullopt); }

bool PrefsStore::DeleteAll() {
  rows_.clear();
  mismatchLogged_.clear();
  if (!db_) return false;
  // Queued changes are dropped because the clear would wipe them anyway. Those made after this
  // call queue up again and are written after the clear.
  pending_.clear();
  pendingClear_ = true;
  return CommitPending();
}

void PrefsStore::Warn(const std::string& key, const Value& v, const char* wanted) {
  // Warns once per key until Change or DeleteAll forgets it, so a getter polled each frame does
  // not flood the log.
  if (mismatchLogged_[key]) return;
  mismatchLogged_[key] = true;
  Debug::LogWarning("[Prefs] '" + key + "' holds " + TypeWord(v.type) + ", not " + wanted +
                    "; it reads as absent until it is set again");
}

std::optional<long long> PrefsStore::ReadInt(const std::string& key) {
  Refresh();
  auto it = rows_.find(key);
  if (it == rows_.end()) return std::nullopt;
  const Value& v = it->second;
  if (v.type == SQLITE_INTEGER) return v.i;
  if (v.type == SQLITE_TEXT) {
    long long n = 0;
    const char* begin = v.bytes.data();
    const char* end = begin + v.bytes.size();
    auto [ptr, ec] = std::from_chars(begin, end, n);
    // The whole text must be the number: "8" and "-8" read as integers, while "8x", " 8", "+8" and
    // a value too wide for long long fall through to the warning.
    if (ec == std::errc() && ptr == end && !v.bytes.empty()) return n;
  }
  Warn(key, v, "an integer");
  return std::nullopt;
}

std::optional<double> PrefsStore::ReadFloat(const std::string& key) {
  Refresh();
  auto it = rows_.find(key);
  if (it == rows_.end()) return std::nullopt;
  // Integers are not converted: a key set to 3 with WriteInt reads as absent here, with a warning.
  if (it->second.type == SQLITE_FLOAT) return it->second.f;
  Warn(key, it->second, "a float");
  return std::nullopt;
}

std::optional<std::string> PrefsStore::ReadText(const std::string& key) {
  Refresh();
  auto it = rows_.find(key);
  if (it == rows_.end()) return std::nullopt;
  if (it->second.type == SQLITE_TEXT) return it->second.bytes;
  Warn(key, it->second, "a text");
  return std::nullopt;
}

bool PrefsStore::Contains(const std::string& key) {
  Refresh();
  return rows_.count(key) != 0;
}

}  // namespace pel
