// Fixed inputs through every OpenSSL call the game makes (MD5, SHA-256, HMAC-SHA256,
// PBKDF2-HMAC-SHA256, AES-256-GCM both ways, a forged tag refused), printed as hex lines. Built
// natively it runs on OpenSSL; built for the browser, on mbedTLS through web/compat/openssl.
// Both must print crypto_vectors.expected byte for byte.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each step in main feeds one hex or text line to stdout through Hex and Line, in a fixed order
// that the expected output depends on. The steps also share data: the PBKDF2 result becomes the
// AES key, the sealed text and tag go on to the two openings, and md still holds the HMAC when the
// last comparison reads it. Moving or dropping a step can therefore change later lines. Failures
// are not reported by exit code, so a wrong result shows only in the printed text.
std::string Hex(const unsigned char* p, std::size_t n) {
  std::string out;
  char b[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

void Line(const char* name, const std::string& value) { std::printf("%s %s\n", name, value.c_str()); }

}  // namespace

int main() {
  const std::string text = "Pelmora draws with a finger; 画一个形状";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_Digest(text.data(), text.size(), md, &n, md5, nullptr);
  EVP_MD_free(md5);
  Line("md5", Hex(md, n));
  EVP_Digest(text.data(), text.size(), md, &n, EVP_sha256(), nullptr);
  Line("sha256", Hex(md, n));
  const char key[] = "the app's key";
  // The - 1 leaves the array's closing zero byte out of the key, which would otherwise change the
  // HMAC.
  HMAC(EVP_sha256(), key, sizeof key - 1, reinterpret_cast<const unsigned char*>(text.data()), text.size(), md, &n);
  Line("hmac-sha256", Hex(md, n));

  const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  unsigned char derived[32];
  // 13 is the length of the pass phrase without its closing zero.
  PKCS5_PBKDF2_HMAC("correct horse", 13, salt, sizeof salt, 10000, EVP_sha256(), sizeof derived, derived);
  Line("pbkdf2-sha256-10000", Hex(derived, sizeof derived));

  // AES-256-GCM as the credential store seals: a 12-byte nonce, one update, a 16-byte tag.
  const unsigned char nonce[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  // GCM output is as long as its input, so no room for padding is needed.
  std::vector<unsigned char> sealed(text.size());
  unsigned char tag[16];
  int len = 0, fin = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, derived, nonce);
  EVP_EncryptUpdate(ctx, sealed.data(), &len, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  EVP_EncryptFinal_ex(ctx, sealed.data() + len, &fin);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
  EVP_CIPHER_CTX_free(ctx);
  Line("aes-256-gcm", Hex(sealed.data(), sealed.size()));
  Line("aes-256-gcm-tag", Hex(tag, sizeof tag));

  for (int forged = 0; forged < 2; ++forged) {
    unsigned char t[16];
    std::memcpy(t, tag, 16);
    // Round 0 leaves the tag as it was; round 1 flips the lowest bit of its first byte, so 0xa4
    // would become 0xa5.
    t[0] ^= static_cast<unsigned char>(forged);
    std::vector<unsigned char> plain(sealed.size());
    ctx = EVP_CIPHER_CTX_new();
    int ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, derived, nonce);
    // Once a call fails, ok stays 0 and the remaining calls are skipped, yet the context is still
    // freed below.
    ok = ok && EVP_DecryptUpdate(ctx, plain.data(), &len, sealed.data(), static_cast<int>(sealed.size()));
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, t);
    ok = ok && EVP_DecryptFinal_ex(ctx, plain.data() + len, &fin);
    EVP_CIPHER_CTX_free(ctx);
    // The update has already written to plain before the tag is checked, so its bytes are printed
    // only when the final call accepts.
    Line(forged ? "open-forged" : "open",
         ok ? std::string(reinterpret_cast<char*>(plain.data()), plain.size()) : std::string("refused"));
  }
  // Prints 10: the tag equals itself but not the first 16 bytes of the HMAC.
  Line("memcmp", std::to_string(CRYPTO_memcmp(tag, tag, 16) == 0) + std::to_string(CRYPTO_memcmp(tag, md, 16) == 0));
  unsigned char r1[32], r2[32];
  // Random bytes differ on every run, so only a 1 for two successful, unequal draws is printed.
  Line("random", std::to_string(RAND_bytes(r1, 32) == 1 && RAND_bytes(r2, 32) == 1 && std::memcmp(r1, r2, 32) != 0));
  return 0;
}
