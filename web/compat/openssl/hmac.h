// See evp.h: HMAC over mbedTLS for the browser build.
#pragma once
#include <openssl/evp.h>

unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, std::size_t data_len,
                    unsigned char* md, unsigned int* md_len);
