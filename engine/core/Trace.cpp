/*
 * Passes each record to the registered listeners synchronously, on the recording thread. The
 * listener list is shared by the process and guarded by one mutex; ScopedTraceCapture is a
 * listener that stores what it receives until it is destroyed.
 */
#include "engine/core/Trace.h"

#include <algorithm>
#include <mutex>

namespace pel {
namespace {
struct TraceState {
  std::mutex mutex;
  int next = 1;
  std::vector<std::pair<int, Trace::Listener>> listeners;
};
TraceState& S() {
  // Deliberately not deleted, so recording still works while other static objects are being
  // destroyed.
  static TraceState* s = new TraceState();
  return *s;
}
}  // namespace

const TraceValue* TraceRecord::Find(std::string_view key) const {
  for (auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}

std::string TraceRecord::Text(std::string_view key) const {
  const TraceValue* v = Find(key);
  if (!v) return {};
  if (auto* s = std::get_if<std::string>(v)) return *s;
  if (auto* i = std::get_if<long long>(v)) return std::to_string(*i);
  // to_string prints six decimals, so 0.5 becomes "0.500000".
  if (auto* d = std::get_if<double>(v)) return std::to_string(*d);
  return std::get<bool>(*v) ? "true" : "false";
}

void Trace::Record(TraceRecord record) {
  std::vector<Listener> copy;
  {
    std::lock_guard lock(S().mutex);
    // Copied under the lock but called outside it: a listener may itself record or add and remove
    // listeners, which would deadlock on this non-recursive mutex.
    for (auto& l : S().listeners) copy.push_back(l.second);
  }
  for (auto& fn : copy) fn(record);
}

int Trace::AddListener(Listener fn) {
  std::lock_guard lock(S().mutex);
  int id = S().next++;
  S().listeners.emplace_back(id, std::move(fn));
  return id;
}

void Trace::RemoveListener(int id) {
  std::lock_guard lock(S().mutex);
  auto& v = S().listeners;
  // An unknown id removes nothing.
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

ScopedTraceCapture::ScopedTraceCapture()
    : id_(Trace::AddListener([this](const TraceRecord& r) { records_.push_back(r); })) {}
ScopedTraceCapture::~ScopedTraceCapture() { Trace::RemoveListener(id_); }

int ScopedTraceCapture::Count(std::string_view kind) const {
  return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](auto& r) { return r.kind == kind; }));
}

std::vector<TraceRecord> ScopedTraceCapture::OfKind(std::string_view kind) const {
  std::vector<TraceRecord> out;
  for (auto& r : records_)
    if (r.kind == kind) out.push_back(r);
  return out;
}

}  // namespace pel
