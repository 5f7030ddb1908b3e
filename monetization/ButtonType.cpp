/*
 * Turns a button value into the text traced as the "type" of a button_click.
 */
#include "monetization/ButtonType.h"

const char* ToString(ButtonType value) {
  switch (value) {
    case ButtonType::reset: return "reset";
    case ButtonType::home: return "home";
    case ButtonType::start: return "start";
    case ButtonType::levelpanel: return "levelpanel";
  }
  return "";
}
