#pragma once
// Scripted input for headless runs and tests: one JSON object per line, applied before the
// frame it names (frames count from 1; frame 0 applies before frame 1 too).
//   {"frame":N,"op":"down"|"move"|"up","x":X,"y":Y}     screen pixels, origin top-left
//   {"frame":N,"op":"down"|"move"|"up","wx":X,"wy":Y}   world units, through the main camera
//   {"frame":N,"op":"press","path":"Canvas/Panel/Button"}  a UI press by object path
//   {"frame":N,"op":"focus","value":false}   {"frame":N,"op":"pause","value":true}
//   {"frame":N,"op":"quit"}                  {"frame":N,"op":"key","key":"r"}
//   {"frame":N,"op":"away","seconds":S}      S seconds of wall time without frames
//   {"frame":N,"op":"touchdown"|"touchmove"|"touchup","id":K,"x":X,"y":Y}   (or "wx","wy")
//       finger K (an integer of 0 or more) on a touch screen: the first finger down is also
//       the pointer, as on a phone, and two at once make a pinch
//   {"frame":N,"op":"text","text":"Zero G"}  text typed (UTF-8), as the platform's text input gives it
// Blank lines are skipped. Any other line that is not one of these (bad JSON, an unknown op or
// member, a missing or mistyped value) makes the whole script invalid, naming the line.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace pel {

struct ScriptOp {
  enum class Kind { Down, Move, Up, Press, Focus, Pause, Quit, Away, Key, Wheel, TouchDown, TouchMove, TouchUp, Text };
  long long frame = 0;
  Kind kind = Kind::Quit;
  bool world = false;    // pointer ops: position in world units (wx, wy) instead of pixels
  Vec2 position;         // pointer ops
  std::string text;      // press: object path; key: key name
  bool value = false;    // focus, pause
  double seconds = 0;    // away
  double steps = 0;      // wheel: notches, positive away from the user (zoom in)
  long long finger = 0;  // touch ops: the finger's id
  int line = 0;          // 1-based line in the script file; 0 when made in code

  bool operator==(const ScriptOp& o) const {
    return frame == o.frame && kind == o.kind && world == o.world && position == o.position && text == o.text &&
           value == o.value && seconds == o.seconds && steps == o.steps && finger == o.finger;
  }
};

const char* ScriptOpName(ScriptOp::Kind kind);

class InputScript {
 public:
  struct ParseResult;

  // Parses the text of a script; ops come back ordered by frame, file order within a frame.
  static ParseResult Parse(const std::string& text, const std::string& fileName = "script");
  // The largest script file read.
  static constexpr std::size_t kMaxScriptBytes = 16u * 1024 * 1024;

  // Reads and parses a file; a folder, an unreadable file or one larger than kMaxScriptBytes
  // is an error.
  static ParseResult Load(const std::string& file);
  // The JSON line for an op (members in the documented order), without a newline.
  static std::string ToLine(const ScriptOp& op);
  static std::string ToText(const std::vector<ScriptOp>& ops);
};

struct InputScript::ParseResult {
  std::vector<ScriptOp> ops;
  std::string error;  // "<file>:<line>: <reason>"; empty when the script is good
  int errorLine = 0;  // the line of the fault, 0 when the file could not be read
  bool ok() const { return error.empty(); }
};

}  // namespace pel
