/*
 * Validates an identity number and extracts its birth date, and computes ages. Parse relies on
 * CheckCharacter to prove that the first 17 characters are digits before it converts any of them.
 */
#include "kits/compliance/ResidentId.h"

namespace kits {

char ResidentId::CheckCharacter(const std::string& digits17) {
  if (digits17.size() != 17) return 0;
  int sum = 0;
  int weight = 1;  // 2^(17 - i) mod 11, built from the last position back
  for (int i = 16; i >= 0; --i) {
    // Doubling comes before use, so the last digit weighs 2, the one before it 4, then 8, then 16
    // mod 11 = 5.
    weight = weight * 2 % 11;
    const char c = digits17[static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return 0;
    sum += (c - '0') * weight;
  }
  // A remainder of 2 gives 10, written X; a remainder of 0 gives 12 mod 11 = 1.
  const int check = (12 - sum % 11) % 11;
  return check == 10 ? 'X' : static_cast<char>('0' + check);
}

std::optional<BirthDate> ResidentId::Parse(const std::string& number) {
  if (number.size() != 18) return std::nullopt;
  const std::string body = number.substr(0, 17);
  const char expected = CheckCharacter(body);
  if (!expected) return std::nullopt;
  char last = number[17];
  if (last == 'x') last = 'X';
  if (last != expected) return std::nullopt;
  BirthDate d;
  d.year = std::stoi(body.substr(6, 4));
  d.month = std::stoi(body.substr(10, 2));
  d.day = std::stoi(body.substr(12, 2));
  if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const int inMonth = days[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
  if (d.day > inMonth) return std::nullopt;
  return d;
}

int ResidentId::AgeOn(const BirthDate& birth, int year, int month, int day) {
  int age = year - birth.year;
  // Someone born on 29 February 2004 is 17 on 28 February 2022 and 18 on 1 March.
  if (month < birth.month || (month == birth.month && day < birth.day)) --age;
  return age;
}

}  // namespace kits
