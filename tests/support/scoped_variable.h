// Sets (or with nullopt removes) an environment variable for the life of the object, and puts
// back what it held before.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace sonvella::test
{
class SCOPED_VARIABLE_T
{
public:
    SCOPED_VARIABLE_T (const char* variable_name, const std::optional<std::string>& value)
        : name (variable_name)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        set (value);
    }

    ~SCOPED_VARIABLE_T() { set (previous); }

    SCOPED_VARIABLE_T (const SCOPED_VARIABLE_T&) = delete;
    SCOPED_VARIABLE_T& operator= (const SCOPED_VARIABLE_T&) = delete;

private:
    void set (const std::optional<std::string>& value) const
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};
} // namespace sonvella::test
