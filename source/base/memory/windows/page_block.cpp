/*
 * Windows pages for the page block: VirtualAlloc reserves and commits them in one call, and
 * VirtualFree hands the whole reservation back when the block goes.
 */
#include "base/memory/page_block.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace sonvella
{
PAGE_BLOCK_T::PAGE_BLOCK_T (size_t size)
{
    if (size == 0)
        return;

    // Committed pages come zeroed.
    auto* mapped = VirtualAlloc (nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);

    if (mapped == nullptr)
        return;

    bytes = static_cast<uint8_t*> (mapped);
    length = size;
}

PAGE_BLOCK_T::~PAGE_BLOCK_T()
{
    // MEM_RELEASE takes a size of 0 and the base address VirtualAlloc returned, freeing the whole
    // region at once.
    if (bytes != nullptr)
        VirtualFree (bytes, 0, MEM_RELEASE);
}
} // namespace sonvella
