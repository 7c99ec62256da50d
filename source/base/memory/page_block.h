// A block of memory in whole pages, taken straight from the operating system and handed back to it
// when the block goes. The C library's heap keeps large freed blocks for reuse instead (glibc maps
// the first one apart, but after it is freed serves blocks of that size from its heap, whose top
// stays put behind any smaller block made later): a process that keeps making and dropping such
// blocks, as a host opening and closing editors does, then grows by a block now and then.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonvella
{
class PAGE_BLOCK_T
{
public:
    // `size` bytes (rounded up to whole pages), all zero; no memory when the system has none.
    explicit PAGE_BLOCK_T (size_t size);
    ~PAGE_BLOCK_T();

    PAGE_BLOCK_T (const PAGE_BLOCK_T&) = delete;
    PAGE_BLOCK_T& operator= (const PAGE_BLOCK_T&) = delete;

    // The block's first byte, or nullptr when it could not be made.
    uint8_t* data() const noexcept { return bytes; }
    size_t size() const noexcept { return length; }

private:
    uint8_t* bytes = nullptr;
    size_t length = 0;
};
} // namespace sonvella
