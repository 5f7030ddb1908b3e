#pragma once
// The browser build's lasting files: one folder of the page's file system kept in the
// browser's IndexedDB (emscripten's IDBFS). Files there live in memory while the game runs;
// a flush copies what changed to IndexedDB, in the background. Every SQLite commit (the
// preferences, the analytics outbox, any other database in the game) schedules a flush for
// just after the commit has finished, and hiding the page flushes too.
//
// What that promises: a commit is kept once the flush that follows it has finished, a few
// milliseconds later; a tab killed inside that window loses that last commit, never an older
// one, and never leaves a database torn (a flush copies whole files, between frames). The
// browser may still clear the site's storage (the player does, or it evicts storage under
// pressure), and a private window may keep nothing after it closes or refuse IndexedDB: then
// the game runs on with the files in memory only, and says so in the log.
//
// On the desktop every function is a no-op and Ready is true: files are on disk already.
#include <string>

namespace pel::WebStorage {

// Mounts folder (made when missing) on IndexedDB and starts loading what the browser keeps of
// it; Ready turns true once that has finished, successfully or not. Call once, before the game
// touches the folder.
void Mount(const std::string& folder);
bool Ready();
// Copies the changed files to IndexedDB soon (after the current frame); flushes asked for while
// one runs are merged into one that follows it.
void FlushSoon();
// Flushes finished since Mount (for tests of the page).
int FlushesDone();

}  // namespace pel::WebStorage
