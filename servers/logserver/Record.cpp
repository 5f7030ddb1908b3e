#include "servers/logserver/Record.h"

#include <nlohmann/json.hpp>

namespace pel::logserver {

namespace {

enum class Kind { Text, Count, OptionalText };

struct Member {
  const char* name;
  Kind kind;
};

struct Shape {
  std::string_view name;
  std::initializer_list<Member> members;
};

// What each kind must carry. Extra members are kept, so a newer client can add some without
// its records being refused by an older server.
const Shape kShapes[] = {
    {"register", {{"device", Kind::Text}}},
    {"login", {{"times", Kind::Count}, {"version", Kind::Text}}},
    {"playTime", {{"playTime", Kind::Count}}},
    {"event",
     {{"eventKey", Kind::Text},
      {"arg1", Kind::OptionalText},
      {"arg2", Kind::OptionalText},
      {"arg3", Kind::OptionalText}}},
    {"ads", {{"adsId", Kind::Text}, {"wakeUp", Kind::Count}, {"wakeUpSucess", Kind::Count}, {"finish", Kind::Count}}},
};

}  // namespace

bool IsLowerHex32(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsRecordName(std::string_view name) {
  for (auto n : kRecordNames) {
    if (n == name) return true;
  }
  return false;
}

std::string CheckRecordBody(std::string_view name, std::string_view body) {
  const Shape* shape = nullptr;
  for (const auto& s : kShapes) {
    if (s.name == name) shape = &s;
  }
  if (!shape) return "unknown record name";
  if (body.size() > kMaxBodyBytes) return "body larger than 65536 bytes";
  // The JSON reader takes a NUL byte for the end of its input: a body with one would pass with
  // whatever follows it unread, and the databases keep such text differently.
  if (body.find('\0') != std::string_view::npos) return "body is not JSON";
  const auto doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return "body is not JSON";
  if (!doc.is_object()) return "body is not a JSON object";
  for (const auto& m : shape->members) {
    const auto it = doc.find(m.name);
    if (it == doc.end()) {
      if (m.kind == Kind::OptionalText) continue;
      return std::string("member \"") + m.name + "\" missing";
    }
    switch (m.kind) {
      case Kind::Text:
      case Kind::OptionalText:
        if (!it->is_string()) return std::string("member \"") + m.name + "\" is not a string";
        break;
      case Kind::Count:
        if (!it->is_number_integer()) {
          return std::string("member \"") + m.name + "\" is not an integer";
        }
        if (it->is_number_integer() && !it->is_number_unsigned() && it->get<int64_t>() < 0) {
          return std::string("member \"") + m.name + "\" is negative";
        }
        if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t{INT64_MAX}) {
          return std::string("member \"") + m.name + "\" is too large";
        }
        break;
    }
  }
  return {};
}

}  // namespace pel::logserver
