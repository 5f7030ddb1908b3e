#pragma once
// Text checks shared by the SDK. "No text" is a null pointer.
#include <string_view>

class StringExtension {
 public:
  static bool IsNullOrEmpty(const char* text) { return text == nullptr || *text == '\0'; }
  static bool IsNullOrEmpty(std::string_view text) { return text.empty(); }
  static bool IsNotNullOrEmpty(const char* text) { return !IsNullOrEmpty(text); }
  static bool IsNotNullOrEmpty(std::string_view text) { return !IsNullOrEmpty(text); }
};
