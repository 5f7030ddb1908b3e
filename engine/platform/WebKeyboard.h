#pragma once
// The keyboard for the game's own text fields in a browser: a phone shows its on-screen
// keyboard only for a focused text element, so while a field of the game has the focus a
// hidden one of the page takes the keys and hands the text to Input::TypeText (and Backspace
// to Input::KeyDown). Its keys stop there: SDL's own key handling does not see them, so nothing
// is typed twice. On the desktop both calls do nothing (SDL's text input feeds Input).
namespace pel::WebKeyboard {

void Show();
void Hide();

}  // namespace pel::WebKeyboard
