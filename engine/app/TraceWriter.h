#pragma once
// The --trace file: one JSON object per line for every log entry and every pel::Trace record
// (scene loads, haptics, sounds, HTTP requests, game events), each stamped with the frame:
//   {"frame":12,"kind":"log","level":"info","text":"..."}
//   {"frame":0,"kind":"scene","index":1}
//   {"frame":40,"kind":"http","method":"POST","url":"...","status":200}
// Record fields follow "frame" and "kind" in the order they were recorded; "frame" and "kind"
// are reserved (a record field of that name is written as "_frame" / "_kind"). Lines are
// flushed as they are written to FILE.partial, which becomes FILE when the trace is finished
// without a write error (so FILE is whole or absent, and FILE.partial holds a crashed run up to
// the crash); a device such as /dev/null is written in place. Thread-safe.
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/FileWrite.h"
#include "engine/core/Trace.h"

namespace pel {

class TraceWriter {
 public:
  TraceWriter();
  ~TraceWriter();  // detaches and closes
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Starts the file; on failure returns false with the reason in error.
  bool Open(const std::string& file, std::string& error);
  // Ends the file and gives it its name; false with the reason when any line failed to be
  // written (disk full), in which case no file is left under the name.
  bool Finish(std::string& error);
  // Starts and stops receiving log entries and trace records. Attach after Open.
  void Attach();
  void Detach();
  void Close();

  // The frame stamped on what follows: the frame about to run, or 0 before the first.
  void SetFrame(long long frame) { frame_.store(frame, std::memory_order_relaxed); }
  long long frame() const { return frame_.load(std::memory_order_relaxed); }

  void Write(const TraceRecord& record);
  long long linesWritten() const { return lines_.load(); }

  // One line of the format, without its newline.
  static std::string FormatLine(long long frame, const TraceRecord& record);
  // Reads a line back: integers as long long, other numbers as double. False with the reason
  // when the line is not a trace line.
  static bool ParseLine(const std::string& line, long long& frame, TraceRecord& record, std::string& error);

 private:
  class LogForwarder;
  mutable std::mutex mutex_;
  WholeFileWriter file_;
  std::atomic<long long> frame_{0};
  std::atomic<long long> lines_{0};
  std::shared_ptr<LogForwarder> sink_;
  int listener_ = 0;
};

}  // namespace pel
