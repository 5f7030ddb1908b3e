#pragma once
// The engine log: information, warning and error entries fanned out to sinks.
// Thread-safe; sinks are called under a lock in the order they were added.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

enum class LogLevel { Info, Warning, Error };
const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
  // Holds the player's data that may not be kept on the device yet (before the player's
  // consent): shown, but never written to a file.
  bool offDisk = false;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogEntry& entry) = 0;
};

class Debug {
 public:
  static void Log(std::string_view text) { Write(LogLevel::Info, text); }
  static void LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void LogError(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text, bool offDisk = false);

  // Sinks stay until removed. The console sink is present from start-up.
  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  static void SetConsoleEnabled(bool on);
  static void SetConsoleMinimumLevel(LogLevel level);
  static LogLevel ConsoleMinimumLevel();
};

// Writes one line per entry to a file; the file is opened for append.
class FileLogSink : public LogSink {
 public:
  explicit FileLogSink(const std::string& path);
  ~FileLogSink() override;
  void Write(const LogEntry& entry) override;
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

// Keeps every entry in memory, for tests.
class CaptureLogSink : public LogSink {
 public:
  void Write(const LogEntry& entry) override;
  std::vector<LogEntry> Entries() const;
  bool Contains(std::string_view fragment) const;
  int Count(std::string_view fragment) const;
  int CountLevel(LogLevel level) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

// Adds a capture sink for the lifetime of the guard.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  CaptureLogSink& operator*() { return *sink_; }
  CaptureLogSink* operator->() { return sink_.get(); }

 private:
  std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace pel
