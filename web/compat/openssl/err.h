// See evp.h: mbedTLS reports through return codes, so there is never a queued error here.
#pragma once
#include <cstddef>

unsigned long ERR_get_error();
void ERR_error_string_n(unsigned long e, char* buf, std::size_t len);
void ERR_clear_error();
