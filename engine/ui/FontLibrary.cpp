/*
 * Turns UTF-8 text into alpha masks through SDL_ttf. Text is decoded to code points, cut at '\n'
 * into paragraphs, wrapped to the style's width, and split into runs that one face can draw. The
 * runs are measured first, which fixes the size of the masks, and are then drawn and blended in at
 * their baseline. Opened fonts, and sizes that failed to open, are cached in Impl, which the
 * public methods share. Wrapping and drawing must both measure through SplitRuns, or a line could
 * come out wider than the width it was wrapped to.
 */
#include "engine/ui/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/Debug.h"

namespace pel {
namespace {

constexpr const char* kSystemRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSystemBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kSystemCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Font and RenderMasks both clamp to this limit, so the size recorded in a bitmap is the size its
// font was opened at.
constexpr int kMaxPixelSize = 512;

// ---- UTF-8

std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or an
    // impossible lead. For the bytes C3 A9, 0xc3 >> 5 is 6, so the length is 2, the lead gives
    // 0x03, and (0x03 << 6) | 0x29 is U+00E9.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 0x2) ok = false;
      else cp = (cp << 6) | (c & 0x3f);
    }
    // Overlong forms, surrogates and values past the last plane are not characters.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff))
      ok = false;
    // Only one byte is skipped after an error, so a good character right behind a broken sequence
    // survives: E4 41 gives U+FFFD and then 'A'. A sequence cut off after two bytes gives two
    // U+FFFD.
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// The inverse of Decode for valid code points: U+00E9 becomes C3 A9. Nothing is checked here, so
// the last branch relies on the caller passing no value above 0x10ffff, which holds for whatever
// Decode returns.
void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// ---- character classes for line breaking

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Text in these ranges may break between any two characters, where other scripts break only at
// spaces. The ranges take in CJK punctuation and full-width forms as well as ideographs, kana and
// Hangul syllables.
bool IsCjk(char32_t c) {
  return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
         (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x2fa1f);
}

// Closing punctuation stays with the character before it; a line never starts with it.
bool NoLineStart(char32_t c) {
  static const std::u32string kClosers = U"，。、；：！？）」』】〉》”’,.;:!?)]}%…";
  return kClosers.find(c) != std::u32string::npos;
}

// A piece of text that wrapping tries to keep on one line: a stretch of spaces, a word, or a
// single CJK character with the closing punctuation after it.
struct Token {
  std::u32string text;
  bool space = false;
};

// Neighbouring characters drawn by one face. The face is 0 for primary or 1 for fallback, as
// FaceFor returns it, and not the font kind that Font takes; ForFace turns one into the other.
struct Run {
  int face = 0;
  std::string utf8;
  int width = 0;
};

struct Line {
  std::vector<Run> runs;
  int width = 0;
};

}  // namespace

// Holds the SDL_ttf state and does all the work behind the public class. Fonts are raw pointers
// owned by the fonts map, so callers borrow them and must not close them.
struct FontLibrary::Impl {
  bool ttfStarted = false;
  bool reportedMissing = false;
  std::string regularPath, boldPath, cjkPath;
  // (face file kind, pixel size) -> font; face kind 0 regular, 1 bold, 2 CJK, 3 CJK bold.
  std::map<std::pair<int, int>, TTF_Font*> fonts;
  // Remembers sizes that would not open, so text drawn over and over does not go back to the disk
  // or repeat the log message.
  std::map<std::pair<int, int>, bool> failed;

  Impl() {
    // SDL_ttf counts its users, so each library starts and stops it once.
    if (TTF_Init() == 0) ttfStarted = true;
    else Debug::LogError(std::string("[UI] SDL_ttf could not start: ") + TTF_GetError());
    regularPath = Pick("Fonts/DejaVuSans", ".ttf", kSystemRegular);
    boldPath = Pick("Fonts/DejaVuSans-Bold", ".ttf", kSystemBold);
    cjkPath = Pick("Fonts/wqy-microhei", ".ttc", kSystemCjk);
  }

  // Fonts must be closed while SDL_ttf is still running, so TTF_Quit comes last, and only if this
  // object's own TTF_Init succeeded.
  ~Impl() {
    for (auto& [key, f] : fonts)
      if (f) TTF_CloseFont(f);
    fonts.clear();
    if (ttfStarted) TTF_Quit();
  }

  // Prefers the game's own copy of a font. The system path is returned without checking that it
  // exists; a missing file only shows when Font tries to open it.
  static std::string Pick(const std::string& resource, const std::string& ext, const char* system) {
    if (Runtime* rt = Runtime::CurrentOrNull())
      if (auto found = rt->resources().Locate(resource, ext)) return *found;
    return system;
  }

  TTF_Font* Font(int kind, int px) {
    // Clamping before the key is built makes sizes 0 and 1 share one font, as do 512 and 900.
    px = std::clamp(px, 1, kMaxPixelSize);
    auto key = std::make_pair(kind, px);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    if (failed.count(key) || !ttfStarted) return nullptr;
    // Kinds 2 and 3 open the same file. Each still gets its own TTF_Font, because the bold style
    // is set on the font object and would otherwise leak into regular text.
    const std::string& path = kind == 0 ? regularPath : kind == 1 ? boldPath : cjkPath;
    TTF_Font* f = TTF_OpenFontIndex(path.c_str(), px, 0);
    if (!f && kind == 1) {
      // No bold face: the regular face drawn bold.
      f = TTF_OpenFontIndex(regularPath.c_str(), px, 0);
      if (f) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    if (f && kind == 3) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    if (!f) {
      failed[key] = true;
      if (kind == 0 || kind == 2) {
        Debug::LogError("[UI] cannot open font " + path + ": " + TTF_GetError());
      }
      return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts[key] = f;
    return f;
  }

  TTF_Font* Primary(bool bold, int px) { return Font(bold ? 1 : 0, px); }
  TTF_Font* Fallback(bool bold, int px) { return Font(bold ? 3 : 2, px); }
  TTF_Font* ForFace(int face, bool bold, int px) { return face == 0 ? Primary(bold, px) : Fallback(bold, px); }

  int FaceFor(char32_t cp, bool bold, int px) {
    if (cp < 0x80) return 0;
    TTF_Font* p = Primary(bold, px);
    if (p && TTF_GlyphIsProvided32(p, cp)) return 0;
    TTF_Font* f = Fallback(bold, px);
    if (f && TTF_GlyphIsProvided32(f, cp)) return 1;
    return 0;
  }

  std::vector<Run> SplitRuns(const std::u32string& text, bool bold, int px) {
    std::vector<Run> runs;
    for (char32_t cp : text) {
      // A space joins the run before it, whatever its own face would be, so two Chinese words with
      // a space between them stay one run instead of three. A leading space has no such run and is
      // looked up like other characters.
      int face = IsSpace(cp) && !runs.empty() ? runs.back().face : FaceFor(cp, bold, px);
      if (runs.empty() || runs.back().face != face) runs.push_back({face, {}, 0});
      // A tab is drawn as one space. Each code point still yields exactly one code point in the
      // run, which the class lookup in RenderMasks depends on.
      Encode(cp == '\t' ? U' ' : cp, runs.back().utf8);
    }
    // Runs are measured whole, after splitting, so kerning inside a run counts. A run that cannot
    // be measured keeps width 0.
    for (Run& r : runs) {
      int w = 0, h = 0;
      TTF_Font* f = ForFace(r.face, bold, px);
      if (f && TTF_SizeUTF8(f, r.utf8.c_str(), &w, &h) == 0) r.width = w;
    }
    return runs;
  }

  int Width(const std::u32string& text, bool bold, int px) {
    int w = 0;
    for (const Run& r : SplitRuns(text, bold, px)) w += r.width;
    return w;
  }

  // Splits a paragraph into the units Wrap may break between. "Hi 你好。" gives "Hi", " ", "你" and
  // "好。": the Latin letters join up, each ideograph starts a new token, and the full stop sticks
  // to the character before it. Joining the tokens gives back the paragraph unchanged.
  static std::vector<Token> Tokenize(const std::u32string& para) {
    std::vector<Token> tokens;
    for (char32_t cp : para) {
      bool space = IsSpace(cp);
      if (!tokens.empty()) {
        Token& last = tokens.back();
        bool glue = (!space && NoLineStart(cp) && !last.space) || (space && last.space) ||
                    (!space && !last.space && !IsCjk(cp) && (last.text.empty() || !IsCjk(last.text.back())));
        if (glue) {
          last.text.push_back(cp);
          continue;
        }
      }
      tokens.push_back({std::u32string(1, cp), space});
    }
    return tokens;
  }

  // Greedy line filling; a token wider than the line is cut between characters. Candidate
  // lines are measured whole, as they will be drawn: token widths do not simply add up
  // (kerning, rounding of each run).
  std::vector<std::u32string> Wrap(const std::u32string& para, bool bold, int px, int maxWidth) {
    if (maxWidth <= 0) return {para};
    std::vector<Token> tokens = Tokenize(para);
    std::vector<std::u32string> lines;
    std::u32string line;
    // A line holding only indentation does not count as text; breaking after it would leave a
    // blank line above the word.
    auto hasText = [](const std::u32string& s) {
      return std::any_of(s.begin(), s.end(), [](char32_t c) { return !IsSpace(c); });
    };
    auto flush = [&] {
      while (!line.empty() && IsSpace(line.back())) line.pop_back();
      lines.push_back(line);
      line.clear();
    };
    for (const Token& t : tokens) {
      if (t.space) {
        if (line.empty() && !lines.empty()) continue;  // a wrapped line starts with text
        line += t.text;
        continue;
      }
      if (hasText(line) && Width(line + t.text, bold, px) > maxWidth) flush();
      if (Width(line + t.text, bold, px) <= maxWidth) {
        line += t.text;
        continue;
      }
      // The token is too wide even for a fresh line, so it is cut by character, starting after any
      // indentation. With room for 50 pixels and letters 20 wide, "abcde" becomes "ab", "cd" and
      // "e". The hasText test lets the first character through even if it is too wide alone, so
      // every line takes at least one.
      std::u32string piece = line;
      for (char32_t cp : t.text) {
        std::u32string next = piece + cp;
        if (hasText(piece) && Width(next, bold, px) > maxWidth) {
          line = piece;
          flush();
          piece = std::u32string(1, cp);
        } else {
          piece = std::move(next);
        }
      }
      line = piece;
    }
    // Runs even when nothing was added, so an empty paragraph still gives one empty line and blank
    // lines keep their height.
    flush();
    return lines;
  }

  std::shared_ptr<const TextBitmap> Render(std::string_view utf8, const TextStyle& style) {
    return RenderMasks(utf8, style, nullptr, 1)[0];
  }

  // The layout of Render; with classes (one per code point), one mask per class holding just
  // the glyphs of that class, at their places in the whole text.
  std::vector<std::shared_ptr<TextBitmap>> RenderMasks(std::string_view utf8, const TextStyle& style,
                                                       const std::vector<int>* classes, int classCount) {
    // There is at least one mask, so Render can take element 0 even on the early returns. Those
    // masks carry the pixel size but no pixels.
    std::vector<std::shared_ptr<TextBitmap>> masks;
    for (int k = 0; k < std::max(1, classCount); ++k) masks.push_back(std::make_shared<TextBitmap>());
    auto& bmp = masks[0];
    int px = std::clamp(style.pixelSize, 1, kMaxPixelSize);
    for (auto& m : masks) m->pixelSize = px;
    if (utf8.empty()) return masks;
    TTF_Font* primary = Primary(style.bold, px);
    if (!primary) {
      if (!reportedMissing) Debug::LogError("[UI] no font to draw text with");
      reportedMissing = true;
      return masks;
    }
    // Classes index this decoded text, so each undecodable byte uses up one class entry, just like
    // a real character.
    std::u32string text = Decode(utf8);

    // Paragraphs, then wrapped lines, then runs by face. Classed text is not wrapped, so each
    // line is one paragraph and its code points follow on from the last line's.
    std::vector<Line> lines;
    std::vector<std::size_t> lineStart;  // index in text of each line's first code point
    std::size_t start = 0;
    // The comparison is <= so that text ending in '\n' gets a last, empty line: "a\n" counts two
    // lines.
    while (start <= text.size()) {
      std::size_t nl = text.find(U'\n', start);
      std::u32string para = text.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
      if (!para.empty() && para.back() == U'\r') para.pop_back();
      // A wrap width of 0 keeps classed text in step with its classes; Wrap drops spaces at the
      // breaks, which would shift every later index.
      for (const std::u32string& l : Wrap(para, style.bold, px, classes ? 0 : style.wrapWidth)) {
        Line line;
        line.runs = SplitRuns(l, style.bold, px);
        for (const Run& r : line.runs) line.width += r.width;
        lines.push_back(std::move(line));
        lineStart.push_back(start);
      }
      if (nl == std::u32string::npos) break;
      start = nl + 1;
    }

    // Vertical metrics: every line is as tall as the tallest face it may use, so lines with and
    // without Chinese keep the same spacing.
    TTF_Font* fallback = Fallback(style.bold, px);
    // SDL_ttf gives the descent as a negative number below the baseline, so it is negated to add
    // up as a height.
    int ascent = TTF_FontAscent(primary), descent = -TTF_FontDescent(primary);
    int skip = TTF_FontLineSkip(primary);
    if (fallback) {
      ascent = std::max(ascent, TTF_FontAscent(fallback));
      descent = std::max(descent, -TTF_FontDescent(fallback));
      skip = std::max(skip, TTF_FontLineSkip(fallback));
    }
    int lineHeight = ascent + descent;
    // Line spacing stretches the distance between lines, not the first line's height. With ascent
    // 30, descent 8, a skip of 38 and spacing 1.5, the advance is 57, and three lines take 38 + 2
    // * 57 = 152 pixels.
    int advance = std::max(1, static_cast<int>(std::lround(skip * (style.lineSpacing > 0 ? style.lineSpacing : 1))));
    int width = 0;
    for (const Line& l : lines) width = std::max(width, l.width);
    int height = lineHeight + advance * (static_cast<int>(lines.size()) - 1);
    for (auto& m : masks) {
      m->lineCount = static_cast<int>(lines.size());
      // Text of nothing but line breaks has no width: its masks report the line count and stay
      // without pixels.
      if (width <= 0 || height <= 0) continue;
      m->width = width;
      m->height = height;
      m->alpha.assign(static_cast<std::size_t>(width) * height, 0);
    }
    if (width <= 0 || height <= 0) return masks;

    SDL_Color white{255, 255, 255, 255};
    auto draw = [&](TextBitmap& into, TTF_Font* f, const std::string& piece, int x, int top) {
      // Spaces leave no ink, so a piece made only of them is not rendered; the pen still moves
      // past it by the run's width.
      if (piece.empty() || std::all_of(piece.begin(), piece.end(), [](char c) { return c == ' '; })) return;
      SDL_Surface* s = TTF_RenderUTF8_Blended(f, piece.c_str(), white);
      if (s) Blit(into, s, x, top);
      SDL_FreeSurface(s);
    };
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const Line& l = lines[li];
      // Alignment is relative to the widest line, not to wrapWidth. In a block 100 wide, a line of
      // 60 starts at 20 when centred and at 40 when right-aligned.
      int x = style.align == 1 ? (width - l.width) / 2 : style.align == 2 ? width - l.width : 0;
      int baseline = static_cast<int>(li) * advance + ascent;
      std::size_t at = lineStart[li];
      for (const Run& r : l.runs) {
        TTF_Font* f = ForFace(r.face, style.bold, px);
        const std::u32string points = Decode(r.utf8);
        // The surface's top edge lies one font ascent above the baseline, so subtracting each
        // face's own ascent puts both faces of a mixed line on the same baseline.
        if (f && !classes) draw(*bmp, f, r.utf8, x, baseline - TTF_FontAscent(f));
        // Classed: the run in pieces of one class each, every piece where the whole run puts it.
        for (std::size_t i = 0; f && classes && i < points.size();) {
          // Code points beyond the end of classes fall into class 0, and values out of range are
          // clamped, so the result is a valid mask index.
          auto classAt = [&](std::size_t k) {
            return at + k < classes->size() ? std::clamp((*classes)[at + k], 0, classCount - 1) : 0;
          };
          std::size_t j = i;
          while (j < points.size() && classAt(j) == classAt(i)) ++j;
          std::string before, piece;
          for (std::size_t k = 0; k < i; ++k) Encode(points[k], before);
          for (std::size_t k = i; k < j; ++k) Encode(points[k], piece);
          int offset = 0, h = 0;
          // The offset is the measured width of everything before the piece in its run, not a sum
          // of piece widths, so that kerning and rounding shift the pieces as little as possible
          // from where the unsplit run puts them.
          if (!before.empty()) TTF_SizeUTF8(f, before.c_str(), &offset, &h);
          draw(*masks[static_cast<std::size_t>(classAt(i))], f, piece, x + offset, baseline - TTF_FontAscent(f));
          i = j;
        }
        // Moves on by code points, not bytes, because classes has one entry per code point.
        at += points.size();
        x += r.width;
      }
    }
    return masks;
  }

  // Copies only the alpha of a rendered surface, cut off at the mask's edges. The caller keeps
  // ownership of src; just the converted copy is freed here.
  static void Blit(TextBitmap& dst, SDL_Surface* src, int ox, int oy) {
    SDL_Surface* conv = src;
    if (src->format->format != SDL_PIXELFORMAT_ARGB8888) {
      conv = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
      if (!conv) return;
    }
    if (SDL_LockSurface(conv) == 0) {
      for (int y = 0; y < conv->h; ++y) {
        int dy = oy + y;
        if (dy < 0 || dy >= dst.height) continue;
        // Rows are stepped by pitch in bytes, since a surface may pad its rows beyond width * 4.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(conv->pixels) + y * conv->pitch);
        for (int x = 0; x < conv->w; ++x) {
          int dx = ox + x;
          if (dx < 0 || dx >= dst.width) continue;
          auto a = static_cast<std::uint8_t>(row[x] >> 24);
          std::uint8_t& d = dst.alpha[static_cast<std::size_t>(dy) * dst.width + dx];
          // Keeps the larger coverage, so where glyph boxes overlap, the empty part of one does
          // not erase the ink of another.
          if (a > d) d = a;
        }
      }
      SDL_UnlockSurface(conv);
    }
    if (conv != src) SDL_FreeSurface(conv);
  }
};

// The constructor and destructor are defined here because unique_ptr needs the complete Impl to
// create and delete it.
FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {}
FontLibrary::~FontLibrary() = default;

FontLibrary& FontLibrary::Get() { return Runtime::Current().Service<FontLibrary>(); }

std::vector<std::shared_ptr<const TextBitmap>> FontLibrary::RenderClasses(std::string_view utf8,
                                                                          const std::vector<int>& classes,
                                                                          int classCount, const TextStyle& style) {
  // The count is raised to at least 1 because the class clamp uses classCount - 1 as its upper
  // bound, which must not be negative.
  auto masks = impl_->RenderMasks(utf8, style, &classes, std::max(1, classCount));
  return {masks.begin(), masks.end()};
}

std::shared_ptr<const TextBitmap> FontLibrary::Render(std::string_view utf8, const TextStyle& style) {
  return impl_->Render(utf8, style);
}

// Opens the regular face at size 16 as its test; the font stays cached, and a failure is
// remembered too.
bool FontLibrary::available() { return impl_->Primary(false, 16) != nullptr; }

int FontLibrary::FaceFor(char32_t codepoint, bool bold, int pixelSize) {
  return impl_->FaceFor(codepoint, bold, pixelSize);
}

}  // namespace pel
