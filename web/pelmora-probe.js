// One headless run of the game in a web worker: the editor's Prove starts one per probe
// (game/editor/LevelProver.cpp), the browser's stand-in for a child process. The page sends
// the run's arguments, its input files (the level, the script), the compiled pelmora.wasm and
// the resource package; the run keeps its data folder in memory, and when it ends this sends
// back its exit code and its trace file. A crash or an abort is sent as a failure, with why.
"use strict";
self.onmessage = function (e) {
  var job = e.data;
  var sent = false;
  function send(message) {
    if (sent) return;
    sent = true;
    postMessage(message);
  }
  function failed(why) { send({failed: String(why)}); }
  self.onerror = function (message) { failed("the run crashed: " + message); };
  self.onunhandledrejection = function (ev) { failed("the run crashed: " + ev.reason); };
  self.Module = {
    arguments: job.args,
    pelMemoryOnly: true,  // no IndexedDB: the run's files are its own, and go with it
    print: function () {},
    printErr: function () {},
    getPreloadedPackage: function () { return job.data; },
    instantiateWasm: function (imports, done) {
      WebAssembly.instantiate(job.wasm, imports).then(function (instance) { done(instance, job.wasm); },
                                                      function (err) { failed("the game could not be started: " + err); });
      return {};
    },
    preRun: [function () {
      var FS = self.Module.FS;
      job.files.forEach(function (f) {
        FS.mkdirTree(f.path.substring(0, f.path.lastIndexOf("/")));
        FS.writeFile(f.path, f.bytes);
      });
    }],
    onAbort: function (what) { failed("the run crashed: " + what); },
    pelOnExit: function (rc) {
      var trace = null;
      try { trace = self.Module.FS.readFile(job.trace); } catch (err) { /* no trace: the page says so */ }
      send({rc: rc, trace: trace});
    },
  };
  try {
    importScripts("pelmora.js");
  } catch (err) {
    failed("the game could not be loaded: " + err);
  }
};
