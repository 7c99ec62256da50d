#include "base/text/strict_json.h"

#include "base/text/strict_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace sonvella
{
namespace
{
// The decimal digits of the largest 64-bit signed integer: juce::JSON's reader gathers the
// integer part of every number in an int64 before it looks at a fraction or exponent.
constexpr std::string_view LARGEST_INT64_DIGITS = "9223372036854775807";

constexpr const char* NUMBER_OUT_OF_RANGE = "a number out of range";

// juce::JSON's reader gathers an exponent in an int: nine digits (after leading zeros) always fit.
constexpr size_t MAX_EXPONENT_DIGITS = 9;

// True when juce::JSON can read the number `token` (strict JSON number syntax) without an
// arithmetic overflow.
bool is_readable_number (std::string_view token)
{
    if (! token.empty() && token.front() == '-')
        token.remove_prefix (1);

    const auto integer_end = token.find_first_of (".eE");
    const auto integer = token.substr (0, integer_end);

    if (integer.size() > LARGEST_INT64_DIGITS.size()
        || (integer.size() == LARGEST_INT64_DIGITS.size() && integer > LARGEST_INT64_DIGITS))
        return false;

    const auto exponent_start = token.find_first_of ("eE");

    if (exponent_start == std::string_view::npos)
        return true;

    auto exponent = token.substr (exponent_start + 1);

    if (! exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
        exponent.remove_prefix (1);

    const auto first_significant = exponent.find_first_not_of ('0');
    const auto significant = first_significant == std::string_view::npos ? 0 : exponent.size() - first_significant;
    return significant <= MAX_EXPONENT_DIGITS;
}

// True when juce::JSON's reader gets `value` (nlohmann's reading) from the number `token`, which
// is_readable_number has allowed. That reader takes a number with a fraction or an exponent through
// its own decimal reader, which keeps 18 significant digits (zeros after the point among them) and
// judges the range by the exponent as written: "0.0000000000000000000001" reads as 0,
// "0.00001e310" and "0e400" as infinity. Values below the smallest normal double count as equal.
bool reads_alike (double value, const std::string& token)
{
    auto text = juce::CharPointer_UTF8 (token.c_str());
    const auto read = juce::CharacterFunctions::readDoubleValue (text);

    if (! std::isfinite (read))
        return false;

    const auto scale = std::max (std::abs (value), std::abs (read));
    return scale < std::numeric_limits<double>::min() || std::abs (value - read) <= scale * 1.0e-15;
}

// The SAX handler: accepts every event of a strict JSON text, counts the nesting and refuses what
// juce::JSON's reader would read wrongly. Returning false stops the parser at once.
class STRICT_JSON_CHECK_T
{
public:
    using json = nlohmann::json;

    explicit STRICT_JSON_CHECK_T (int max_depth_)
        : max_depth (max_depth_)
    {
    }

    bool null() { return true; }
    bool boolean (bool) { return true; }

    bool number_integer (json::number_integer_t value)
    {
        // Its magnitude, which the reader gathers first, does not fit.
        return value != std::numeric_limits<json::number_integer_t>::min() || refuse (NUMBER_OUT_OF_RANGE);
    }

    bool number_unsigned (json::number_unsigned_t value)
    {
        return value <= (json::number_unsigned_t) std::numeric_limits<std::int64_t>::max() || refuse (NUMBER_OUT_OF_RANGE);
    }

    bool number_float (json::number_float_t value, const json::string_t& token)
    {
        return (is_readable_number (token) && reads_alike (value, token)) || refuse (NUMBER_OUT_OF_RANGE);
    }

    // The reader ends a string at U+0000 (the text's terminator), so no string may hold one.
    bool string (json::string_t& value) { return is_nul_free (value); }
    bool key (json::string_t& value) { return is_nul_free (value); }

    bool binary (json::binary_t&) { return refuse ("binary data"); }

    bool start_object (std::size_t) { return enter(); }
    bool start_array (std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool end_array() { return leave(); }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // A number too large for a double (out_of_range.406) is one of the numbers refused above.
        if (error.id == 406)
            return refuse (NUMBER_OUT_OF_RANGE);

        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ...;
        // last read: '...'" without its id and without the excerpt of the text (which may end
        // inside a character).
        std::string message = error.what();

        if (const auto excerpt = message.find ("; last read:"); excerpt != std::string::npos)
        {
            const auto expected = message.rfind ("; expected ");
            message = message.substr (0, excerpt) + (expected != std::string::npos && expected > excerpt ? message.substr (expected) : "");
        }

        if (const auto id_end = message.find ("] "); id_end != std::string::npos)
            message.erase (0, id_end + 2);

        return refuse (strict_utf8_text (message.data(), message.size()).value_or ("not JSON"));
    }

    juce::String failure;

private:
    bool enter()
    {
        return ++depth <= max_depth || refuse (json_nesting_failure (max_depth));
    }

    bool leave()
    {
        --depth;
        return true;
    }

    bool is_nul_free (const json::string_t& value)
    {
        return value.find ('\0') == json::string_t::npos || refuse ("a string holding U+0000");
    }

    bool refuse (const juce::String& reason)
    {
        if (failure.isEmpty())
            failure = reason;

        return false;
    }

    const int max_depth;
    int depth = 0;
};
} // namespace

juce::Result check_strict_json (const void* utf8, size_t num_bytes, int max_depth)
{
    if (! is_strict_utf8 (utf8, num_bytes))
        return juce::Result::fail (NOT_STRICT_UTF8);

    const auto* begin = num_bytes == 0 ? "" : static_cast<const char*> (utf8);
    STRICT_JSON_CHECK_T check (max_depth);

    try
    {
        if (nlohmann::json::sax_parse (begin, begin + num_bytes, &check))
            return juce::Result::ok();
    }
    catch (const std::exception& error)
    {
        return juce::Result::fail (error.what());
    }

    return juce::Result::fail (check.failure.isNotEmpty() ? check.failure : juce::String ("not JSON"));
}

juce::Result parse_strict_json (const juce::String& text, juce::var& result, int max_depth)
{
    return parse_strict_json (text.toRawUTF8(), raw_size_of (text), result, max_depth);
}

juce::Result parse_strict_json (const void* utf8, size_t num_bytes, juce::var& result, int max_depth)
{
    result = juce::var();

    if (auto checked = check_strict_json (utf8, num_bytes, max_depth); checked.failed())
        return checked;

    // The check has shown the bytes are UTF-8 text.
    const auto text = strict_utf8_text (utf8, num_bytes).value_or (juce::String());
    auto parsed = juce::JSON::parse (text, result);

    if (parsed.failed())
        result = juce::var();

    return parsed;
}

juce::String json_nesting_failure (int max_depth)
{
    return "nesting deeper than " + juce::String (max_depth) + " levels of arrays and objects";
}
} // namespace sonvella
