// Random values from the operating system's secure source: the sign-in codes, challenge tokens,
// Google states and access tokens the development backend hands out.
#pragma once

#include <cstddef>
#include <string>

namespace dev_backend
{
// `count` bytes from getrandom(2), or from /dev/urandom where the kernel lacks it. Ends the
// process when neither answers: a backend without secure random values must not run.
void random_bytes (unsigned char* out, size_t count);

// `bytes` random bytes as lower-case hexadecimal (twice as many characters).
std::string random_hex (size_t bytes);

// A six-digit sign-in code from 100000 to 999999, every value equally likely.
std::string random_code();
} // namespace dev_backend
