/*
 * Turns the game's text entry on and off. In the browser, Show focuses one page input, whose
 * listeners pass typing through wasm memory to the two exported C functions and on to Input; on
 * the desktop only the wanted flag changes.
 */
#include "engine/platform/WebKeyboard.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "engine/core/Input.h"

// KEEPALIVE keeps the linker from dropping these two, since only the script below calls them, with
// a leading underscore.
extern "C" EMSCRIPTEN_KEEPALIVE void pel_type_text(const char* utf8) { pel::Input::TypeText(utf8); }
extern "C" EMSCRIPTEN_KEEPALIVE void pel_key_down(const char* name) { pel::Input::KeyDown(name); }

// clang-format off
EM_JS(void, ShowJs, (), {
  var field = document.getElementById("pel-text");
  if (!field) {
    field = document.createElement("input");
    field.id = "pel-text";
    field.setAttribute("autocomplete", "off");
    field.setAttribute("autocapitalize", "off");
    // Invisible but still rendered, because an element with display:none cannot take the focus.
    field.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;";
    var send = function(name, text) {
      // Sized in UTF-8 bytes plus the terminator: "é" needs 2 + 1 = 3. The buffer lives only for
      // the call.
      var n = lengthBytesUTF8(text) + 1, p = _malloc(n);
      stringToUTF8(text, p, n);
      name === "text" ? _pel_type_text(p) : _pel_key_down(p);
      _free(p);
    };
    // Emptied after each event, so the next one carries only new text.
    field.addEventListener("input", function() {
      if (field.value) send("text", field.value);
      field.value = "";
    });
    ["keydown", "keypress", "keyup"].forEach(function(kind) {
      field.addEventListener(kind, function(e) {
        e.stopPropagation();
        // Backspace in an empty field fires no input event, so it is caught here.
        if (kind === "keydown" && e.key === "Backspace") send("key", "backspace");
        if (kind === "keydown" && e.key === "Enter") send("key", "return");
      });
    });
    document.body.appendChild(field);
  }
  field.focus();
});
// The field stays in the page for the next Show to reuse.
EM_JS(void, HideJs, (), {
  var field = document.getElementById("pel-text");
  if (field) field.blur();
});
// clang-format on

namespace pel::WebKeyboard {
void Show() {
  Input::SetTextInputWanted(true);
  ShowJs();
}
void Hide() {
  Input::SetTextInputWanted(false);
  HideJs();
}
}  // namespace pel::WebKeyboard

#else

#include "engine/core/Input.h"

// The window's own text input (SDL's, started by the app while wanted) takes the typing.
namespace pel::WebKeyboard {
void Show() { Input::SetTextInputWanted(true); }
void Hide() { Input::SetTextInputWanted(false); }
}  // namespace pel::WebKeyboard

#endif
