#include "engine/core/JsonText.h"

#include <exception>
#include <new>

#include <nlohmann/json.hpp>

namespace pel {
namespace {

// The library's DOM builder with a depth limit, remembering where and why parsing stopped
// instead of throwing.
template <class J>
class LimitedDom : public nlohmann::detail::json_sax_dom_parser<J> {
  using Base = nlohmann::detail::json_sax_dom_parser<J>;

 public:
  explicit LimitedDom(J& root) : Base(root, false) {}

  bool start_object(std::size_t n) { return Enter() && Base::start_object(n); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t n) { return Enter() && Base::start_array(n); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  bool parse_error(std::size_t position, const std::string& /*lastToken*/, const nlohmann::detail::exception& ex) {
    Stop(position, ex.what());
    return false;
  }

  bool failed() const { return failed_; }
  std::size_t position() const { return position_; }
  const std::string& reason() const { return reason_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  bool Enter() {
    if (++depth_ > kMaxJsonDepth) {
      tooDeep_ = true;
      failed_ = true;
      reason_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " arrays and objects";
      return false;
    }
    return true;
  }
  void Stop(std::size_t position, std::string why) {
    if (failed_) return;
    failed_ = true;
    position_ = position;
    reason_ = std::move(why);
  }

  std::size_t depth_ = 0;
  bool failed_ = false;
  bool tooDeep_ = false;
  std::size_t position_ = 0;
  std::string reason_;
};

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." reads
// better as "syntax error ...": the place is given separately.
std::string Tidy(std::string why) {
  if (!why.empty() && why.front() == '[') {
    if (auto close = why.find("] "); close != std::string::npos) why.erase(0, close + 2);
  }
  if (why.rfind("parse error", 0) == 0) {
    if (auto colon = why.find(": "); colon != std::string::npos) why.erase(0, colon + 2);
  }
  return why;
}

// Line and column (both from 1) of a byte offset; the column alone for one line of text.
std::string Place(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  if (text.find('\n') == std::string_view::npos) return "column " + std::to_string(column);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The byte offset where the nesting limit was crossed: the bracket that opened one level too many.
std::size_t DeepestOpening(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

template <class J>
bool Read(std::string_view text, std::string_view source, J& out, std::string& error) {
  out = J();
  std::string why;
  std::size_t position = 0;
  try {
    J result;
    LimitedDom<J> dom(result);
    const bool ok = J::sax_parse(text.begin(), text.end(), &dom, nlohmann::detail::input_format_t::json, true);
    if (ok && !dom.failed()) {
      out = std::move(result);
      return true;
    }
    why = dom.failed() ? dom.reason() : "not valid JSON";
    position = dom.tooDeep() ? DeepestOpening(text) : dom.position();
    // The parser counts the character it stopped on as read.
    if (!dom.tooDeep() && position > 0) --position;
  } catch (const std::bad_alloc&) {
    why = "too big to hold in memory";
  } catch (const std::exception& e) {
    why = e.what();
  }
  error = (source.empty() ? std::string() : std::string(source) + " ") + "at " + Place(text, position) + ": " +
          Tidy(why);
  return false;
}

}  // namespace

bool ReadJson(std::string_view text, std::string_view source, nlohmann::json& out, std::string& error) {
  return Read(text, source, out, error);
}

bool ReadJson(std::string_view text, std::string_view source, nlohmann::ordered_json& out, std::string& error) {
  return Read(text, source, out, error);
}

}  // namespace pel
