// The OpenSSL calls of evp.h carried out by mbedTLS 2.28 for the browser build.
extern "C" {  // mbedTLS 2.28 leaves this one header without C linkage
#include <mbedtls/constant_time.h>
}
#include <mbedtls/gcm.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// OpenSSL's opaque handles are defined here as small structs around mbedTLS identifiers and state,
// and failures come back as 0 or null. Digest calls turn a handle into mbedTLS's description
// through Info and do their work in one go. Encryption and decryption share Init and Update, and
// the context's flags enforce the order: init, updates, final. The tag is read after the final
// call when encrypting, but set between init and final when decrypting.
struct evp_md_st {
  mbedtls_md_type_t type;
};
struct evp_cipher_st {
  int keyBits;
};
// One sealing or opening at a time. started is true from a successful init to the final call, and
// tag holds the computed tag when encrypting or the expected one when decrypting.
struct evp_cipher_ctx_st {
  mbedtls_gcm_context gcm;
  bool started = false;
  bool encrypt = true;
  unsigned char tag[16] = {};
  bool tagSet = false;
};

namespace {
// These shared objects are handed out by address and must never be deleted, unlike those from
// EVP_MD_fetch.
evp_md_st kSha256{MBEDTLS_MD_SHA256};
evp_md_st kMd5{MBEDTLS_MD_MD5};
evp_cipher_st kAes256Gcm{256};

// Null for a null handle or a digest mbedTLS was built without; callers treat both as failure.
const mbedtls_md_info_t* Info(const EVP_MD* md) { return md ? mbedtls_md_info_from_type(md->type) : nullptr; }

int Init(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
         bool encrypt) {
  if (!ctx) return 0;
  // OpenSSL lets the key and the nonce come in separate calls; the game gives both at once.
  if (!cipher || !key || !iv) return 0;
  if (mbedtls_gcm_setkey(&ctx->gcm, MBEDTLS_CIPHER_ID_AES, key, static_cast<unsigned>(cipher->keyBits)) != 0) return 0;
  // A 12-byte nonce, as the game uses (OpenSSL's default GCM nonce length).
  if (mbedtls_gcm_starts(&ctx->gcm, encrypt ? MBEDTLS_GCM_ENCRYPT : MBEDTLS_GCM_DECRYPT, iv, 12, nullptr, 0) != 0)
    return 0;
  ctx->started = true;
  ctx->encrypt = encrypt;
  // Forgets a tag from an earlier use of the context, so each decryption must set its own after
  // init.
  ctx->tagSet = false;
  return 1;
}

// Output is as long as input. mbedTLS 2.28 expects every update except the last to be a multiple
// of 16 bytes. When decrypting, the bytes written are unverified until the final call succeeds.
int Update(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  if (!ctx || !ctx->started || inl < 0) return 0;
  if (inl > 0 && mbedtls_gcm_update(&ctx->gcm, static_cast<std::size_t>(inl), in, out) != 0) return 0;
  *outl = inl;
  return 1;
}
}  // namespace

const EVP_MD* EVP_sha256() { return &kSha256; }
const EVP_MD* EVP_md5() { return &kMd5; }

// Names match exactly, including case. The result is a new object that the caller releases with
// EVP_MD_free.
EVP_MD* EVP_MD_fetch(OSSL_LIB_CTX*, const char* algorithm, const char*) {
  if (!algorithm) return nullptr;
  const std::string name = algorithm;
  if (name == "MD5") return new evp_md_st{MBEDTLS_MD_MD5};
  if (name == "SHA256" || name == "SHA2-256") return new evp_md_st{MBEDTLS_MD_SHA256};
  return nullptr;
}

void EVP_MD_free(EVP_MD* md) {
  // The static digests are skipped because deleting them would be undefined; deleting null does
  // nothing.
  if (md != &kSha256 && md != &kMd5) delete md;
}

int EVP_Digest(const void* data, std::size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE*) {
  const mbedtls_md_info_t* info = Info(type);
  if (!info || mbedtls_md(info, static_cast<const unsigned char*>(data), count, md) != 0) return 0;
  // 32 for SHA-256, 16 for MD5.
  if (size) *size = mbedtls_md_get_size(info);
  return 1;
}

unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, std::size_t data_len,
                    unsigned char* md, unsigned int* md_len) {
  const mbedtls_md_info_t* info = Info(evp_md);
  // A null md is refused, where OpenSSL would fall back to a static buffer.
  if (!info || key_len < 0 || !md) return nullptr;
  if (mbedtls_md_hmac(info, static_cast<const unsigned char*>(key), static_cast<std::size_t>(key_len), data, data_len,
                      md) != 0)
    return nullptr;
  if (md_len) *md_len = mbedtls_md_get_size(info);
  return md;
}

int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                      const EVP_MD* digest, int keylen, unsigned char* out) {
  const mbedtls_md_info_t* info = Info(digest);
  // The signs are checked before the casts below, where an iter of -1 would turn into a count of
  // over four billion.
  if (!info || passlen < 0 || saltlen < 0 || iter < 1 || keylen < 0) return 0;
  mbedtls_md_context_t ctx;
  mbedtls_md_init(&ctx);
  // The 1 asks for the HMAC buffers, which PBKDF2 needs.
  int rc = mbedtls_md_setup(&ctx, info, 1);
  if (rc == 0)
    rc = mbedtls_pkcs5_pbkdf2_hmac(&ctx, reinterpret_cast<const unsigned char*>(pass),
                                   static_cast<std::size_t>(passlen), salt, static_cast<std::size_t>(saltlen),
                                   static_cast<unsigned>(iter), static_cast<std::uint32_t>(keylen), out);
  // Reached on failure as well, which the init above makes valid even if setup failed.
  mbedtls_md_free(&ctx);
  return rc == 0 ? 1 : 0;
}

const EVP_CIPHER* EVP_aes_256_gcm() { return &kAes256Gcm; }

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new() {
  auto* ctx = new evp_cipher_ctx_st;
  // Initialised at once so that a context freed before any init call is still in a valid state.
  mbedtls_gcm_init(&ctx->gcm);
  return ctx;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  if (!ctx) return;
  // The GCM state owns memory that delete alone would not release.
  mbedtls_gcm_free(&ctx->gcm);
  delete ctx;
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  // A tag may be read shortened, from 1 to 16 bytes, but must be set at the full 16.
  if (!ctx || !ptr || arg < 1 || arg > 16) return 0;
  if (type == EVP_CTRL_GCM_GET_TAG) {
    if (!ctx->encrypt || ctx->started) return 0;  // only once the encryption is final
    std::memcpy(ptr, ctx->tag, static_cast<std::size_t>(arg));
    return 1;
  }
  if (type == EVP_CTRL_GCM_SET_TAG) {
    if (ctx->encrypt || arg != 16) return 0;
    std::memcpy(ctx->tag, ptr, 16);
    ctx->tagSet = true;
    return 1;
  }
  return 0;
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE*, const unsigned char* key,
                       const unsigned char* iv) {
  return Init(ctx, cipher, key, iv, true);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  return ctx && ctx->encrypt ? Update(ctx, out, outl, in, inl) : 0;
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char*, int* outl) {
  if (!ctx || !ctx->started || !ctx->encrypt) return 0;
  if (mbedtls_gcm_finish(&ctx->gcm, ctx->tag, sizeof ctx->tag) != 0) return 0;
  // Opens the way for reading the tag and blocks further updates until the next init.
  ctx->started = false;
  *outl = 0;
  return 1;
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE*, const unsigned char* key,
                       const unsigned char* iv) {
  return Init(ctx, cipher, key, iv, false);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  return ctx && !ctx->encrypt ? Update(ctx, out, outl, in, inl) : 0;
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char*, int* outl) {
  // The tag must have been given and must match: a forged or damaged text is refused here.
  if (!ctx || !ctx->started || ctx->encrypt || !ctx->tagSet) return 0;
  unsigned char computed[16];
  if (mbedtls_gcm_finish(&ctx->gcm, computed, sizeof computed) != 0) return 0;
  // Cleared before the comparison, so a refused text also ends the operation and the final call
  // can't be repeated.
  ctx->started = false;
  *outl = 0;
  return mbedtls_ct_memcmp(computed, ctx->tag, sizeof computed) == 0 ? 1 : 0;
}

// Asking for 600 bytes takes calls of 256, 256 and 88. A failure midway returns 0 with the buffer
// partly filled, so callers must check the result.
int RAND_bytes(unsigned char* buf, int num) {
  if (num < 0) return 0;
  // getentropy gives at most 256 bytes a call.
  for (int done = 0; done < num;) {
    const int n = num - done > 256 ? 256 : num - done;
    if (getentropy(buf + done, static_cast<std::size_t>(n)) != 0) return 0;
    done += n;
  }
  return 1;
}

// Zero means equal; unlike memcmp, the sign of any other result gives no ordering.
int CRYPTO_memcmp(const void* a, const void* b, std::size_t len) {
  return mbedtls_ct_memcmp(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b), len);
}

unsigned long ERR_get_error() { return 0; }
void ERR_error_string_n(unsigned long, char* buf, std::size_t len) {
  // Leaves an empty string, so a caller can print buf without finding stale bytes.
  if (buf && len) buf[0] = '\0';
}
void ERR_clear_error() {}
