#include "lower_trimmed.h"

#include <algorithm>
#include <cctype>

namespace dev_backend
{
std::string lower_trimmed (std::string text)
{
    const auto not_space = [] (unsigned char c) { return std::isspace (c) == 0; };
    text.erase (text.begin(), std::find_if (text.begin(), text.end(), not_space));
    text.erase (std::find_if (text.rbegin(), text.rend(), not_space).base(), text.end());
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}
} // namespace dev_backend
