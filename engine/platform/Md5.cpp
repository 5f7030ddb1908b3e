/*
 * Computes MD5 digests through OpenSSL's fetch interface and writes them as hex. TryMd5Hex does
 * the work and hands failures back as text, while Md5Hex wraps it and logs them.
 */
#include "engine/platform/Md5.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "engine/core/Debug.h"

namespace pel {
namespace {

std::string OpenSslReason(const char* step) {
  std::string why = step;
  // Takes the oldest queued error; the queue is cleared afterwards so that leftovers are not
  // blamed for a later failure.
  unsigned long code = ERR_get_error();
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    why += ": ";
    why += buf;
  }
  ERR_clear_error();
  return why;
}

}  // namespace

bool TryMd5Hex(std::string_view text, std::string& hex, std::string& error) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // EVP_MD_fetch rather than EVP_md5(): it fails cleanly where the provider refuses MD5.
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (!md) {
    error = OpenSslReason("MD5 is not available");
    return false;
  }
  bool ok = EVP_Digest(text.data(), text.size(), digest, &size, md, nullptr) == 1;
  // The fetched digest is owned here and released before the result is checked, so both outcomes
  // free it.
  EVP_MD_free(md);
  if (!ok) {
    error = OpenSslReason("MD5 digest failed");
    return false;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  // Assigned only once complete, which leaves the caller's hex alone on failure.
  hex = std::move(out);
  return true;
}

std::string Md5Hex(std::string_view text) {
  std::string hex, error;
  if (TryMd5Hex(text, hex, error)) return hex;
  Debug::LogError("[Md5] " + error);
  return {};
}

}  // namespace pel
