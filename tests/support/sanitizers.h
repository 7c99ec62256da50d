// Whether this test program is built with AddressSanitizer: its allocator keeps freed blocks in
// quarantine (256 MB by default) and maps shadow memory, so the process's resident size says little
// about what the code under test holds.
#pragma once

namespace sonvella::test
{
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
} // namespace sonvella::test
