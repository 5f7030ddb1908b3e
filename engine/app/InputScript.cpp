/*
 * Turns script text, one JSON object per line, into a list of ops in frame order, and turns ops
 * back into such lines. Load reads a file within a size limit and hands its text to Parse, which
 * passes each non-blank line to ParseLine and then sorts the result. The first bad line ends the
 * parse with no ops and an error that names the file and line. One table links op kinds and names
 * in both directions, so reading and writing agree on the spelling.
 */
#include "engine/app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Runtime.h"

namespace pel {
namespace {

using ojson = nlohmann::ordered_json;

struct OpSpec {
  ScriptOp::Kind kind;
  const char* name;
};
// A new kind needs a row here, a branch in ParseLine if it takes members, and a case in ToLine to
// write them. Without the row its name is refused as unknown.
constexpr OpSpec kOps[] = {
    {ScriptOp::Kind::Down, "down"},
    {ScriptOp::Kind::Move, "move"},
    {ScriptOp::Kind::Up, "up"},
    {ScriptOp::Kind::Press, "press"},
    {ScriptOp::Kind::Focus, "focus"},
    {ScriptOp::Kind::Pause, "pause"},
    {ScriptOp::Kind::Quit, "quit"},
    {ScriptOp::Kind::Away, "away"},
    {ScriptOp::Kind::Key, "key"},
    {ScriptOp::Kind::Wheel, "wheel"},
    {ScriptOp::Kind::TouchDown, "touchdown"},
    {ScriptOp::Kind::TouchMove, "touchmove"},
    {ScriptOp::Kind::TouchUp, "touchup"},
    {ScriptOp::Kind::Text, "text"},
};

// Includes the touch kinds, so ParseLine reads coordinates for mouse and touch in one branch and
// asks for the finger id only afterwards.
bool IsPointer(ScriptOp::Kind k) {
  return k == ScriptOp::Kind::Down || k == ScriptOp::Kind::Move || k == ScriptOp::Kind::Up ||
         k == ScriptOp::Kind::TouchDown || k == ScriptOp::Kind::TouchMove || k == ScriptOp::Kind::TouchUp;
}

bool IsTouch(ScriptOp::Kind k) {
  return k == ScriptOp::Kind::TouchDown || k == ScriptOp::Kind::TouchMove || k == ScriptOp::Kind::TouchUp;
}

// Parses one non-blank line; returns the reason when it is not a valid op.
std::string ParseLine(const std::string& line, ScriptOp& op) {
  ojson j;
  std::string why;
  if (!ReadJson(line, "", j, why)) return "not valid JSON " + why;
  if (!j.is_object()) return "expected a JSON object, got " + std::string(j.type_name());

  auto frame = j.find("frame");
  if (frame == j.end()) return "missing \"frame\"";
  // The type test must come first, because get throws on a string or an object. A number written
  // as 3.0 counts as floating point and is refused.
  if (!frame->is_number_integer() || frame->get<long long>() < 0)
    return "\"frame\" must be an integer of 0 or more, got " + frame->dump();
  op.frame = frame->get<long long>();

  auto name = j.find("op");
  if (name == j.end()) return "missing \"op\"";
  if (!name->is_string()) return "\"op\" must be a string, got " + name->dump();
  const std::string opName = name->get<std::string>();
  const OpSpec* spec = nullptr;
  for (const OpSpec& s : kOps)
    if (opName == s.name) spec = &s;
  if (!spec) return "unknown op \"" + opName + "\"";
  op.kind = spec->kind;

  // Each branch below adds the members it has read; whatever is left over at the end is an error.
  // A quit op with "value" therefore fails.
  std::set<std::string> allowed = {"frame", "op"};
  // Returns an empty string on success; on failure it returns the reason and leaves out untouched.
  auto number = [&](const char* key, double& out) -> std::string {
    auto it = j.find(key);
    if (it == j.end()) return std::string("op \"") + opName + "\" needs \"" + key + "\"";
    if (!it->is_number() || !std::isfinite(it->get<double>()))
      return std::string("\"") + key + "\" must be a number, got " + it->dump();
    out = it->get<double>();
    return {};
  };

  if (IsPointer(op.kind)) {
    // One member is enough to pick the coordinate system: x alone goes on to the complaint about a
    // missing "y", while x with wy is refused as a mix.
    bool screen = j.contains("x") || j.contains("y");
    bool world = j.contains("wx") || j.contains("wy");
    if (screen && world) return "op \"" + opName + "\" takes x and y or wx and wy, not both";
    if (!screen && !world) return "op \"" + opName + "\" needs x and y (pixels) or wx and wy (world units)";
    op.world = world;
    const char* kx = world ? "wx" : "x";
    const char* ky = world ? "wy" : "y";
    double x = 0, y = 0;
    if (auto e = number(kx, x); !e.empty()) return e;
    if (auto e = number(ky, y); !e.empty()) return e;
    op.position = {static_cast<float>(x), static_cast<float>(y)};
    allowed.insert({kx, ky});
    if (IsTouch(op.kind)) {
      auto id = j.find("id");
      if (id == j.end()) return "op \"" + opName + "\" needs \"id\" (the finger)";
      if (!id->is_number_integer() || id->get<long long>() < 0)
        return "\"id\" must be an integer of 0 or more, got " + id->dump();
      op.finger = id->get<long long>();
      allowed.insert("id");
    }
  } else if (op.kind == ScriptOp::Kind::Press || op.kind == ScriptOp::Kind::Key || op.kind == ScriptOp::Kind::Text) {
    // These three kinds share op.text and differ only in the member name it is read from.
    const char* key = op.kind == ScriptOp::Kind::Press ? "path" : op.kind == ScriptOp::Kind::Key ? "key" : "text";
    auto it = j.find(key);
    if (it == j.end()) return "op \"" + opName + "\" needs \"" + key + "\"";
    if (!it->is_string() || it->get<std::string>().empty())
      return std::string("\"") + key + "\" must be a non-empty string, got " + it->dump();
    op.text = it->get<std::string>();
    allowed.insert(key);
  } else if (op.kind == ScriptOp::Kind::Focus || op.kind == ScriptOp::Kind::Pause) {
    auto it = j.find("value");
    if (it == j.end()) return "op \"" + opName + "\" needs \"value\" (true or false)";
    if (!it->is_boolean()) return "\"value\" must be true or false, got " + it->dump();
    op.value = it->get<bool>();
    allowed.insert("value");
  } else if (op.kind == ScriptOp::Kind::Wheel) {
    if (auto e = number("steps", op.steps); !e.empty()) return e;
    // Both ends are allowed, and so are fractions such as 0.5.
    if (!(std::abs(op.steps) <= 100)) return "\"steps\" must be between -100 and 100";
    allowed.insert("steps");
  } else if (op.kind == ScriptOp::Kind::Away) {
    if (auto e = number("seconds", op.seconds); !e.empty()) return e;
    if (op.seconds < 0) return "\"seconds\" must not be negative";
    if (op.seconds > kLatestWallClock)
      return "\"seconds\" must be at most " + std::to_string(static_cast<long long>(kLatestWallClock)) +
             " (the year 9999)";
    allowed.insert("seconds");
  }
  // A misspelt member would otherwise be ignored silently.
  for (auto& [key, value] : j.items())
    if (!allowed.count(key)) return "op \"" + opName + "\" has an unknown member \"" + key + "\"";
  return {};
}

}  // namespace

// The "?" result is no op name, so a line written with it would not parse again.
const char* ScriptOpName(ScriptOp::Kind kind) {
  for (const OpSpec& s : kOps)
    if (s.kind == kind) return s.name;
  return "?";
}

InputScript::ParseResult InputScript::Parse(const std::string& text, const std::string& fileName) {
  ParseResult result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines count too, so the number in an error matches what an editor shows.
    ++number;
    // getline removes only the newline, so files with Windows line endings still carry a carriage
    // return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    ScriptOp op;
    op.line = number;
    std::string why = ParseLine(line, op);
    if (!why.empty()) {
      // Drops the ops already read, so a failed parse never yields half a script.
      result.ops.clear();
      result.error = fileName + ":" + std::to_string(number) + ": " + why;
      result.errorLine = number;
      return result;
    }
    result.ops.push_back(std::move(op));
  }
  // Must be stable: ops of the same frame keep their file order. Lines for frames 5, 2, 5 become
  // 2, first 5, second 5; a plain sort could put an up before its down.
  std::stable_sort(result.ops.begin(), result.ops.end(),
                   [](const ScriptOp& a, const ScriptOp& b) { return a.frame < b.frame; });
  return result;
}

// Errors found here concern the file as a whole, so they carry no line number, unlike those from
// Parse.
InputScript::ParseResult InputScript::Load(const std::string& file) {
  ParseResult r;
  std::error_code ec;
  // Tested before opening, since some platforms let a folder be opened as a stream. With ec a
  // missing path does not throw; it fails at the open below.
  if (std::filesystem::is_directory(file, ec)) {
    r.error = file + ": is a folder, not a script";
    return r;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    r.error = file + ": cannot be read";
    return r;
  }
  // Read in pieces up to the limit, so an endless source (/dev/zero) is refused, not swallowed.
  std::string text;
  char buf[64 * 1024];
  // The last, short read reports failure but still delivers bytes, which gcount catches. A 100 KiB
  // file arrives as 65536 bytes, then 36864, then 0, which ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      r.error = file + ": is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MiB";
      return r;
    }
  }
  // A normal end of file sets only eof and fail; bad means a real read error, and the text may be
  // cut short.
  if (in.bad()) {
    r.error = file + ": cannot be read";
    return r;
  }
  return Parse(text, file);
}

std::string InputScript::ToLine(const ScriptOp& op) {
  ojson j;
  j["frame"] = op.frame;
  j["op"] = ScriptOpName(op.kind);
  switch (op.kind) {
    case ScriptOp::Kind::Down:
    case ScriptOp::Kind::Move:
    case ScriptOp::Kind::Up:
      // The float is widened to double when stored, so an x of 0.1 is written as
      // 0.10000000149011612, which reads back as the same float.
      j[op.world ? "wx" : "x"] = op.position.x;
      j[op.world ? "wy" : "y"] = op.position.y;
      break;
    case ScriptOp::Kind::TouchDown:
    case ScriptOp::Kind::TouchMove:
    case ScriptOp::Kind::TouchUp:
      j["id"] = op.finger;
      j[op.world ? "wx" : "x"] = op.position.x;
      j[op.world ? "wy" : "y"] = op.position.y;
      break;
    case ScriptOp::Kind::Press: j["path"] = op.text; break;
    case ScriptOp::Kind::Key: j["key"] = op.text; break;
    case ScriptOp::Kind::Text: j["text"] = op.text; break;
    case ScriptOp::Kind::Focus:
    case ScriptOp::Kind::Pause: j["value"] = op.value; break;
    case ScriptOp::Kind::Away: j["seconds"] = op.seconds; break;
    case ScriptOp::Kind::Wheel: j["steps"] = op.steps; break;
    case ScriptOp::Kind::Quit: break;
  }
  // An indent of -1 keeps the object on one line, as Parse needs; newlines inside text are
  // escaped. With replace, invalid UTF-8 becomes a replacement character, where the default
  // handler would throw.
  return j.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// Writes the ops in the order given, without sorting; an empty list gives an empty string.
std::string InputScript::ToText(const std::vector<ScriptOp>& ops) {
  std::string out;
  for (const ScriptOp& op : ops) out += ToLine(op) + "\n";
  return out;
}

}  // namespace pel
