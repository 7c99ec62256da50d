#include "base/files/bounded_read.h"

#include <algorithm>

namespace sonvella
{
juce::MemoryBlock read_up_to_one_past (juce::InputStream& stream, size_t limit)
{
    juce::MemoryOutputStream body;
    char buffer[16384];

    while (body.getDataSize() <= limit)
    {
        const auto wanted = std::min (sizeof (buffer), limit + 1 - body.getDataSize());
        const auto count = stream.read (buffer, (int) wanted);

        if (count <= 0)
            break;

        body.write (buffer, (size_t) count);
    }

    return body.getMemoryBlock();
}
} // namespace sonvella
