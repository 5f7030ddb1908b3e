#pragma once
// The one way this program reads JSON text: every loader (templates, scenes, settings assets,
// tables, localization, input scripts, the SDK configuration, trace lines) goes through
// ReadJson. It never throws: text that is not JSON, a number too big for a double, nesting
// deeper than kMaxJsonDepth or a document too big for memory all come back as false with a
// message naming the source, the line and column, and the reason:
//   Levels/Level03.json at line 4, column 18: number overflow parsing '1e999'
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace pel {

// Arrays and objects nested deeper than this are refused; authored content stays far below.
inline constexpr std::size_t kMaxJsonDepth = 1024;

// Parses text into out (left null on failure). source names the text in the message
// ("Levels/Level03.json"; empty for a text its caller names). Text of one line is placed by
// column alone. Returns false and sets error on any failure.
bool ReadJson(std::string_view text, std::string_view source, nlohmann::json& out, std::string& error);
bool ReadJson(std::string_view text, std::string_view source, nlohmann::ordered_json& out, std::string& error);

}  // namespace pel
