/*
 * Tracks the position, ids and errors of a resource load and reads typed values out of its JSON.
 * Callers Push a key or index before going into a value and Pop after it, so Error and Warning can
 * name the place. A reference may name an object that comes later, so DeferReference queues it and
 * ResolveReferences binds it once the ids are registered. The json readers report mismatches
 * through the same context and return false.
 */
#include "engine/core/LoadContext.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"

namespace pel {

LoadContext::LoadContext(std::string resourcePath) : resource_(std::move(resourcePath)) {}

void LoadContext::Push(std::string_view key) { path_.emplace_back(key); }
void LoadContext::Push(std::size_t index) { path_.push_back(std::to_string(index)); }
void LoadContext::Pop() {
  if (!path_.empty()) path_.pop_back();
}

std::string LoadContext::Where() const {
  if (path_.empty()) return "/";
  std::string s;
  for (auto& p : path_) s += "/" + p;
  return s;
}

void LoadContext::Error(std::string_view reason) {
  ++errors_;
  Debug::LogError("[Resource] " + resource_ + " at " + Where() + ": " + std::string(reason));
}

void LoadContext::Warning(std::string_view reason) {
  ++warnings_;
  Debug::LogWarning("[Resource] " + resource_ + " at " + Where() + ": " + std::string(reason));
}

void LoadContext::RegisterId(const std::string& id, GameObject* object) {
  // emplace keeps the first object under a repeated id, so references still bind to that one.
  if (!ids_.emplace(id, object).second) Error("duplicate id '" + id + "'");
}

void LoadContext::DeferReference(std::string id, Binder bind) {
  // Where() is stored now because path_ will have moved on by the time the reference is resolved.
  pending_.push_back({std::move(id), Where(), std::move(bind)});
}

void LoadContext::ResolveReferences() {
  // Taken out first so that a binder deferring another reference does not change the list being
  // walked; that one waits for the next call.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    auto it = ids_.find(p.id);
    std::string why;
    if (it == ids_.end()) why = "no object with id '" + p.id + "' in this file";
    else if (!p.bind(it->second, why) && why.empty()) why = "reference '#" + p.id + "' cannot be bound";
    if (!why.empty()) {
      ++errors_;
      Debug::LogError("[Resource] " + resource_ + " at " + p.where + ": " + why);
    }
  }
}

namespace json {

bool IsNull(const Json& j) { return j.is_null(); }
bool IsArray(const Json& j) { return j.is_array(); }
bool IsObject(const Json& j) { return j.is_object(); }
std::size_t Size(const Json& j) { return j.size(); }
const Json& At(const Json& j, std::size_t index) { return j.at(index); }

const Json* Find(const Json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

void ForEachMember(const Json& j, const std::function<void(const std::string&, const Json&)>& fn) {
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it) fn(it.key(), it.value());
}

std::string TypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a number";
  }
}

bool Read(const Json& j, bool& out, LoadContext& ctx) {
  if (!j.is_boolean()) {
    ctx.Error("expected true or false, got " + TypeName(j));
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool Read(const Json& j, long long& out, LoadContext& ctx) {
  // Checked first because is_number_integer is also true for unsigned values; 9223372036854775808,
  // one past LLONG_MAX, is refused here.
  if (j.is_number_unsigned()) {
    if (j.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
      ctx.Error("integer out of range: " + j.dump());
      return false;
    }
    out = static_cast<long long>(j.get<unsigned long long>());
    return true;
  }
  if (j.is_number_integer()) {
    out = j.get<long long>();
    return true;
  }
  if (j.is_number_float()) {
    // Only a whole number inside the range converts; a cast of anything else is undefined.
    double d = j.get<double>();
    // 3.0 is read as 3 and 2.5 is refused. The bounds sit just inside the long long range, which
    // ends near 9.223e18.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) {
      out = static_cast<long long>(d);
      return true;
    }
  }
  ctx.Error("expected an integer, got " + (j.is_number() ? j.dump() : TypeName(j)));
  return false;
}

bool Read(const Json& j, int& out, LoadContext& ctx) {
  // Read into a wider temporary so out keeps its value if the range check fails.
  long long v = out;
  if (!Read(j, v, ctx)) return false;
  if (v < INT32_MIN || v > INT32_MAX) {
    ctx.Error("integer out of range: " + std::to_string(v));
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool Read(const Json& j, double& out, LoadContext& ctx) {
  if (!j.is_number()) {
    ctx.Error("expected a number, got " + TypeName(j));
    return false;
  }
  out = j.get<double>();
  return true;
}

bool Read(const Json& j, float& out, LoadContext& ctx) {
  double d = out;
  if (!Read(j, d, ctx)) return false;
  // Written as a negated <= so that NaN is refused too; 1e39 fails because FLT_MAX is about
  // 3.4e38.
  if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) {
    ctx.Error("number out of range: " + j.dump());
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

bool Read(const Json& j, std::string& out, LoadContext& ctx) {
  if (!j.is_string()) {
    ctx.Error("expected a string, got " + TypeName(j));
    return false;
  }
  out = j.get<std::string>();
  return true;
}

}  // namespace json
}  // namespace pel
