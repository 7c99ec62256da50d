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

bool ended_short (juce::WebInputStream& stream, size_t body_size)
{
    // The transfer reports a body that broke off (fewer bytes than its length, a chunked body
    // without its last chunk) as an error; the length is compared as well, so no transfer that
    // keeps quiet about it is taken for whole. A 204 or 304 reply has no body, whatever length
    // its head names.
    if (stream.isError())
        return true;

    const auto status = stream.getStatusCode();
    const auto promised = stream.getTotalLength();
    return status != 204 && status != 304 && promised >= 0 && (juce::uint64) promised != (juce::uint64) body_size;
}
} // namespace sonvella
