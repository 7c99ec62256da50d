#include "base/memory/page_block.h"

#include <sys/mman.h>

namespace sonvella
{
PAGE_BLOCK_T::PAGE_BLOCK_T (size_t size)
{
    if (size == 0)
        return;

    // Anonymous pages come zeroed; the kernel rounds the length up to whole pages.
    auto* mapped = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (mapped == MAP_FAILED)
        return;

    bytes = static_cast<uint8_t*> (mapped);
    length = size;
}

PAGE_BLOCK_T::~PAGE_BLOCK_T()
{
    if (bytes != nullptr)
        munmap (bytes, length);
}
} // namespace sonvella
