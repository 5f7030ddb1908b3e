#pragma once
// The 18-character resident identity number the real-name page asks for: 17 digits (region,
// birth date YYYYMMDD, sequence) and a check character, the ISO 7064 MOD 11-2 check over the
// first 17 digits ("X" for 10). Pure functions; any thread.
#include <optional>
#include <string>

namespace kits {

struct BirthDate {
  int year = 0, month = 0, day = 0;
};

class ResidentId {
 public:
  // The check character ('0'..'9' or 'X') of 17 digits; 0 when digits17 is not 17 digits.
  static char CheckCharacter(const std::string& digits17);
  // The birth date of a well-formed number (right length, digits, check character, a real
  // calendar date from 1900 on); nothing otherwise. A lower-case 'x' is accepted.
  static std::optional<BirthDate> Parse(const std::string& number);
  // Whole years from birth to the date given.
  static int AgeOn(const BirthDate& birth, int year, int month, int day);
};

}  // namespace kits
