#pragma once
#include <string>
#include <string_view>

namespace pel {
// Lower-case hex MD5 digest of the bytes of text (OpenSSL).
std::string Md5Hex(std::string_view text);
}  // namespace pel
