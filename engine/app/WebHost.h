#pragma once
// The app in a browser page: the page calls the program once a frame (requestAnimationFrame),
// so RunInBrowser returns at once and the frames run from the browser's loop. It first mounts
// the data folder on IndexedDB (WebStorage) and waits, frame by frame, for its files to load;
// then the app runs as in a window (App::Begin, Step once a frame, End). Resources are read
// from /resources, the package the page preloads.
//
// For the page and its tests, on Module: pelTrace (the run's trace lines, as the desktop's
// --trace file has them, the last 20000), pelExit (the exit code, once the run has ended) and
// pelWorldToClient(x, y) (a world point to the canvas's CSS pixels, for scripted input);
// exported: _pel_ui_center (a UI object's centre, web/index.html's pelUiCenter) and
// _pel_frame_count (frames run).
#include "engine/app/App.h"

namespace pel {

// Desktop builds: runs the app to its end (App::Run) and returns its exit code.
int RunInBrowser(AppOptions options, AppProgram program);

}  // namespace pel
