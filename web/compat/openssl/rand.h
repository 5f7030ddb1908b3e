// See evp.h: random bytes from the browser's crypto.getRandomValues (through getentropy).
#pragma once

int RAND_bytes(unsigned char* buf, int num);
