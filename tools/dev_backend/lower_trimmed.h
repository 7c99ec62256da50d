// E-mail addresses as the backend compares them: without surrounding white space, in lower case.
#pragma once

#include <string>

namespace dev_backend
{
std::string lower_trimmed (std::string text);
} // namespace dev_backend
