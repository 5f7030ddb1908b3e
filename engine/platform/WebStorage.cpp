#include "engine/platform/WebStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include "engine/core/Debug.h"

// clang-format off
EM_JS(void, MountJs, (const char* folderText), {
  var folder = UTF8ToString(folderText);
  var s = Module.pelStorage = {ready: false, busy: false, again: false, flushes: 0, failed: false};
  s.flush = function() {};  // nothing kept: a commit's flush does nothing
  if (Module.pelMemoryOnly) {
    // A run of its own (a probe in a worker): its files live and die with it.
    FS.mkdirTree(folder);
    s.failed = true;
    s.ready = true;
    return;
  }
  try {
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
  } catch (e) {
    console.warn("[Storage] " + folder + " cannot be kept in IndexedDB: " + e);
    s.failed = true;
    s.ready = true;
    return;
  }
  s.flush = function() {
    if (s.failed) return;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, function(err) {
      s.busy = false;
      if (err) console.warn("[Storage] the files could not be kept: " + err);
      else s.flushes++;
      if (s.again) { s.again = false; s.flush(); }
    });
  };
  FS.syncfs(true, function(err) {
    if (err) {
      console.warn("[Storage] IndexedDB refused (" + err + "): this run keeps its files in memory only");
      s.failed = true;
    }
    s.ready = true;
  });
  // Leaving or hiding the page: keep what changed since the last flush.
  document.addEventListener("visibilitychange", function() { if (document.visibilityState === "hidden") s.flush(); });
  window.addEventListener("pagehide", function() { s.flush(); });
});
// clang-format on

namespace pel::WebStorage {
namespace {

bool scheduled = false;

void FlushNow(void*) {
  scheduled = false;
  EM_ASM({ Module.pelStorage&& Module.pelStorage.flush(); });
}

// A commit is about to happen: the flush runs once the frame (and so the commit) is over.
int OnCommit(void*) {
  FlushSoon();
  return 0;  // let the commit go ahead
}

int HookConnection(sqlite3* db, const char**, const void*) {
  sqlite3_commit_hook(db, OnCommit, nullptr);
  return SQLITE_OK;
}

}  // namespace

void Mount(const std::string& folder) {
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(HookConnection));
  MountJs(folder.c_str());
}

bool Ready() {
  return EM_ASM_INT({ return Module.pelStorage && Module.pelStorage.ready ? 1 : 0; }) != 0;
}

void FlushSoon() {
  if (scheduled) return;
  scheduled = true;
  emscripten_async_call(FlushNow, nullptr, 0);
}

int FlushesDone() {
  return EM_ASM_INT({ return Module.pelStorage ? Module.pelStorage.flushes : 0; });
}

}  // namespace pel::WebStorage

#else

namespace pel::WebStorage {
void Mount(const std::string&) {}
bool Ready() { return true; }
void FlushSoon() {}
int FlushesDone() { return 0; }
}  // namespace pel::WebStorage

#endif
