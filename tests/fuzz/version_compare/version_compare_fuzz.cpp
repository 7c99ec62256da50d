// Version ordering as a total preorder: any bytes as up to three version texts separated by NUL
// (versions arrive as strict UTF-8 text, which never holds NUL). Every version equals itself; a
// pair compares with opposite signs both ways; the three are ordered transitively, and versions
// that compare equal compare alike with the third.
#include "base/text/strict_text.h"
#include "platform/updates/linux/update_library/version_compare.h"

#include "fuzz/fuzz_support.h"

#include <array>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
int sign (int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int order (const juce::String& a, const juce::String& b)
{
    return sign (compare_versions (a, b));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto bytes = fuzz::bytes_of (data, size);
    std::array<juce::String, 3> versions;
    size_t start = 0;

    for (size_t i = 0; i < versions.size(); ++i)
    {
        const auto end = std::min (bytes.find ('\0', start), bytes.size());
        const auto text = strict_utf8_text (bytes.data() + start, end - start);

        if (! text.has_value())
            return 0;

        versions[i] = *text;
        start = std::min (end + 1, bytes.size());
    }

    const auto show = [&versions] {
        return versions[0].substring (0, 100).quoted() + " " + versions[1].substring (0, 100).quoted() + " "
            + versions[2].substring (0, 100).quoted();
    };

    for (const auto& a : versions)
    {
        FUZZ_CHECK (order (a, a) == 0, a.substring (0, 100).quoted() + " differs from itself");

        for (const auto& b : versions)
        {
            FUZZ_CHECK (order (a, b) == -order (b, a), "not antisymmetric: " + show());

            for (const auto& c : versions)
            {
                if (order (a, b) <= 0 && order (b, c) <= 0)
                    FUZZ_CHECK (order (a, c) <= 0 && (order (a, c) < 0 || (order (a, b) == 0 && order (b, c) == 0)),
                                "not transitive: " + show());

                if (order (a, b) == 0)
                    FUZZ_CHECK (order (a, c) == order (b, c), "equal versions compare differently: " + show());
            }
        }
    }

    return 0;
}
