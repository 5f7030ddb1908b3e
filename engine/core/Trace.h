#pragma once
// Observable events of a run (haptics, sounds, HTTP requests, scene loads, game events) for
// the app's --trace file and for tests. Modules record; listeners (the trace writer, a test)
// receive each record on the thread that recorded it, in order.
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pel {

using TraceValue = std::variant<long long, double, bool, std::string>;

struct TraceRecord {
  std::string kind;  // "haptic", "sound", "http", "scene", ...
  std::vector<std::pair<std::string, TraceValue>> fields;
  const TraceValue* Find(std::string_view key) const;
  std::string Text(std::string_view key) const;  // the field as text, "" when absent
};

class Trace {
 public:
  using Listener = std::function<void(const TraceRecord&)>;
  static void Record(TraceRecord record);
  // Returns an id for RemoveListener.
  static int AddListener(Listener fn);
  static void RemoveListener(int id);
};

// Keeps every record while alive, for tests.
class ScopedTraceCapture {
 public:
  ScopedTraceCapture();
  ~ScopedTraceCapture();
  const std::vector<TraceRecord>& records() const { return records_; }
  int Count(std::string_view kind) const;
  std::vector<TraceRecord> OfKind(std::string_view kind) const;

 private:
  int id_;
  std::vector<TraceRecord> records_;
};

}  // namespace pel
