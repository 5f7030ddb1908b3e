#pragma once
// The keyboard for the game's own text fields in a browser: a phone shows its on-screen
// keyboard only for a focused text element, so while a field of the game has the focus a
// hidden one of the page takes the keys and hands the text to Input::TypeText (and Backspace
// to Input::KeyDown). Its keys stop there: SDL's own key handling does not see them, so nothing
// is typed twice. Both also tell Input a field wants text (Input::SetTextInputWanted): on the
// desktop the app then starts SDL's text input, which feeds Input, and stops it after Hide.
namespace pel::WebKeyboard {

void Show();
void Hide();

}  // namespace pel::WebKeyboard
