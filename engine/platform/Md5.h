#pragma once
#include <string>
#include <string_view>

namespace pel {
// Lower-case hex MD5 digest of the bytes of text (OpenSSL). Returns "" when the digest cannot
// be computed (the reason is in the log); use TryMd5Hex to handle that case yourself.
std::string Md5Hex(std::string_view text);

// Same digest; on failure returns false with the OpenSSL reason in error and hex untouched.
bool TryMd5Hex(std::string_view text, std::string& hex, std::string& error);
}  // namespace pel
