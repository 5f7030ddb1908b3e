// See evp.h: comparison in time independent of the bytes compared.
#pragma once
#include <cstddef>

int CRYPTO_memcmp(const void* a, const void* b, std::size_t len);
