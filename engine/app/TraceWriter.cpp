/*
 * Funnels log entries and trace records through Write, which turns each into one JSON line and
 * appends it to the output. Attach hooks the writer to both sources and Detach unhooks it, while
 * Open and Finish bracket the life of the file itself. The mutex guards the file, and the frame
 * number and line count are atomics outside it. ParseLine reads back what FormatLine produces.
 */
#include "engine/app/TraceWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"

namespace pel {
namespace {
using ojson = nlohmann::ordered_json;
}

// Holds a bare pointer to its writer, so it must be unregistered before the writer goes away.
class TraceWriter::LogForwarder : public LogSink {
 public:
  explicit LogForwarder(TraceWriter* owner) : owner_(owner) {}
  void Write(const LogEntry& entry) override {
    TraceRecord r;
    r.kind = "log";
    r.fields.emplace_back("level", std::string(LogLevelName(entry.level)));
    r.fields.emplace_back("text", entry.text);
    owner_->Write(r);
  }

 private:
  TraceWriter* owner_;
};

TraceWriter::TraceWriter() = default;

TraceWriter::~TraceWriter() {
  // Detaching comes first so that no new entry is sent to a writer whose file is being finished.
  Detach();
  Close();
}

bool TraceWriter::Open(const std::string& file, std::string& error) {
  std::lock_guard lock(mutex_);
  // Its folder is made when missing, as a screenshot's is.
  return file_.Open(file, error);
}

bool TraceWriter::Finish(std::string& error) {
  std::lock_guard lock(mutex_);
  // With no file open there is nothing to commit, which counts as success, so Close also works on
  // a writer that was never opened.
  if (!file_.isOpen()) return true;
  return file_.Commit(error);
}

void TraceWriter::Attach() {
  // The sink doubles as the attached flag; registering twice would write every entry twice.
  if (sink_) return;
  sink_ = std::make_shared<LogForwarder>(this);
  Debug::AddSink(sink_);
  listener_ = Trace::AddListener([this](const TraceRecord& r) { Write(r); });
}

void TraceWriter::Detach() {
  if (!sink_) return;
  Debug::RemoveSink(sink_);
  sink_.reset();
  Trace::RemoveListener(listener_);
  listener_ = 0;
}

void TraceWriter::Close() {
  // The reason for a failed commit is dropped here, so callers who need it call Finish themselves.
  std::string ignored;
  Finish(ignored);
}

void TraceWriter::Write(const TraceRecord& record) {
  // Formatting stays outside the lock, and the newline joins the text first so that one append
  // carries the whole line.
  std::string line = FormatLine(frame(), record);
  line += '\n';
  std::lock_guard lock(mutex_);
  if (file_.Append(line)) ++lines_;
}

std::string TraceWriter::FormatLine(long long frame, const TraceRecord& record) {
  ojson j;
  j["frame"] = frame;
  j["kind"] = record.kind;
  for (const auto& [key, value] : record.fields) {
    // A field "kind" holding "x" in a "log" record becomes "_kind":"x", leaving the record's own
    // kind intact.
    std::string name = (key == "frame" || key == "kind") ? "_" + key : key;
    std::visit([&](const auto& v) { j[name] = v; }, value);
  }
  // Log texts may carry bytes that are not UTF-8; they must not end the run.
  return j.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

bool TraceWriter::ParseLine(const std::string& line, long long& frame, TraceRecord& record, std::string& error) {
  ojson j;
  std::string why;
  if (!ReadJson(line, "", j, why) || !j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  auto f = j.find("frame");
  auto k = j.find("kind");
  if (f == j.end() || !f->is_number_integer()) {
    error = "missing integer \"frame\"";
    return false;
  }
  if (k == j.end() || !k->is_string()) {
    error = "missing string \"kind\"";
    return false;
  }
  frame = f->get<long long>();
  // From here the outputs are overwritten, so a bad field further on returns false with the record
  // partly filled.
  record = TraceRecord{};
  record.kind = k->get<std::string>();
  for (auto& [key, value] : j.items()) {
    if (key == "frame" || key == "kind") continue;
    TraceValue v;
    // Integers are tested before general numbers, which include them: 7 comes back as long long,
    // 7.5 as double.
    if (value.is_boolean()) v = value.get<bool>();
    else if (value.is_number_integer()) v = value.get<long long>();
    else if (value.is_number()) v = value.get<double>();
    else if (value.is_string()) v = value.get<std::string>();
    else {
      error = "field \"" + key + "\" is not a number, bool or string";
      return false;
    }
    record.fields.emplace_back(key, std::move(v));
  }
  return true;
}

}  // namespace pel
