// Pages taken from the system for large images: zeroed, writable, and out of the process's address
// space again as soon as the block goes (the C library's heap would keep them).
#include "base/memory/page_block.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace sonvella
{
namespace
{
// Whether any mapping of this process (/proc/self/maps) covers `address`.
bool is_mapped (const void* address)
{
    std::ifstream maps ("/proc/self/maps");
    const auto value = reinterpret_cast<uintptr_t> (address);

    for (std::string line; std::getline (maps, line);)
    {
        const auto dash = line.find ('-');
        const auto begin = std::stoull (line.substr (0, dash), nullptr, 16);
        const auto end = std::stoull (line.substr (dash + 1), nullptr, 16);

        if (value >= begin && value < end)
            return true;
    }

    return false;
}
} // namespace

TEST (PAGE_BLOCK, PagesComeZeroedAndGoBackToTheSystemWithTheBlock)
{
    constexpr size_t size = 6u * 1024u * 1024u + 3u; // an editor's kept image at 1.5x, and not whole pages
    const void* first = nullptr;

    {
        PAGE_BLOCK_T block (size);
        ASSERT_NE (block.data(), nullptr);
        EXPECT_EQ (block.size(), size);
        first = block.data();

        size_t non_zero = 0;
        for (size_t i = 0; i < size; i += 997)
            non_zero += block.data()[i] != 0 ? 1u : 0u;
        EXPECT_EQ (non_zero, 0u);

        block.data()[0] = 1;
        block.data()[size - 1] = 2;
        EXPECT_EQ (block.data()[size - 1], 2);
        EXPECT_TRUE (is_mapped (first));
    }

    EXPECT_FALSE (is_mapped (first));

    const PAGE_BLOCK_T nothing (0);
    EXPECT_EQ (nothing.data(), nullptr);
}
} // namespace sonvella
