// The values of HOME and the XDG folders that one fuzz input (or a finding it left) gives the
// program: its first byte chooses which variables the values that follow, separated by NUL bytes,
// are given to, in the order of that row; a variable of the row without a value is unset.
//   0: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
//   1: XDG_CONFIG_HOME, XDG_DATA_HOME (HOME unset: the password database's home)
//   2: HOME alone
// Other first bytes choose the row of their remainder by 3.
#pragma once

#include "support/scoped_variable.h"

#include <algorithm>
#include <array>
#include <list>
#include <optional>
#include <string>

namespace sonvella::test
{
inline constexpr std::array<const char*, 3> HOME_VARIABLES { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };

// The three variables' values (nullopt: unset), in the order of HOME_VARIABLES.
inline std::array<std::optional<std::string>, 3> home_variables_of (const std::string& input)
{
    std::array<std::optional<std::string>, 3> values;

    if (input.empty())
        return values;

    static constexpr std::array<std::array<int, 3>, 3> rows { { { 0, 1, 2 }, { 1, 2, -1 }, { 0, -1, -1 } } };
    const auto& row = rows[(unsigned char) input[0] % 3];
    size_t start = 1;

    for (const auto variable : row)
    {
        if (variable < 0 || start > input.size())
            break;

        const auto end = std::min (input.find ('\0', start), input.size());
        values[(size_t) variable] = input.substr (start, end - start);
        start = end + 1;
    }

    return values;
}

// Gives the variables the values of `input` for the life of the object.
class SCOPED_HOME_VARIABLES_T
{
public:
    explicit SCOPED_HOME_VARIABLES_T (const std::string& input)
    {
        const auto values = home_variables_of (input);

        for (size_t i = 0; i < HOME_VARIABLES.size(); ++i)
            variables.emplace_back (HOME_VARIABLES[i], values[i]);
    }

private:
    std::list<SCOPED_VARIABLE_T> variables;
};
} // namespace sonvella::test
