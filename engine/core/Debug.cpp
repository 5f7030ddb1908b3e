/*
 * Sends each log entry to stderr and to a shared list of sinks, and implements the sinks that
 * append to a file or keep entries in memory. One mutex guards the list and the console settings,
 * and is held while an entry is delivered. The console level filters stderr only.
 */
#include "engine/core/Debug.h"

#include <algorithm>
#include <cstdio>

namespace pel {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<LogSink>> sinks;
  bool console = true;
  LogLevel consoleMin = LogLevel::Info;
};

LogState& State() {
  static LogState* state = new LogState();  // outlives static destructors that still log
  return *state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

// The mutex is not recursive and stays held while sinks run, so a sink's Write must not log or add
// or remove sinks.
void Debug::Write(LogLevel level, std::string_view text, bool offDisk) {
  LogState& s = State();
  LogEntry entry{level, std::string(text), offDisk};
  std::lock_guard lock(s.mutex);
  // Relies on the enumerators rising in severity: with a minimum of Warning (1), Info (0) is
  // skipped and Error (2) is printed.
  if (s.console && level >= s.consoleMin) {
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), entry.text.c_str());
  }
  for (auto& sink : s.sinks) sink->Write(entry);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(std::move(sink));
}

// Erases every match, so a sink added twice goes in one call; an unknown sink changes nothing.
void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard lock(State().mutex);
  auto& v = State().sinks;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

void Debug::SetConsoleEnabled(bool on) {
  std::lock_guard lock(State().mutex);
  State().console = on;
}

void Debug::SetConsoleMinimumLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().consoleMin = level;
}

LogLevel Debug::ConsoleMinimumLevel() {
  std::lock_guard lock(State().mutex);
  return State().consoleMin;
}

FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Write(const LogEntry& entry) {
  // A failed open leaves file_ null, and entries are then dropped without a message.
  if (!file_ || entry.offDisk) return;
  std::fprintf(file_, "[%s] %s\n", LogLevelName(entry.level), entry.text.c_str());
  // Flushed per entry so that lines already logged survive a crash of the process.
  std::fflush(file_);
}

void CaptureLogSink::Write(const LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
}

std::vector<LogEntry> CaptureLogSink::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

bool CaptureLogSink::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts entries, not occurrences: "tick tick" adds one for "tick". An empty fragment matches
// every entry.
int CaptureLogSink::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const LogEntry& e) { return e.text.find(fragment) != std::string::npos; }));
}

int CaptureLogSink::CountLevel(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

void CaptureLogSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) { Debug::AddSink(sink_); }
// Without the removal, the list's shared pointer would keep the sink alive and filling.
ScopedLogCapture::~ScopedLogCapture() { Debug::RemoveSink(sink_); }

}  // namespace pel
