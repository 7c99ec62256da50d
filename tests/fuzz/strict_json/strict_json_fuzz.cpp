// The strict JSON check in front of juce::JSON::parse, as backend replies and the session file are
// read: any bytes, checked and parsed on a thread with a small stack, so a text the check counts
// wrongly overflows it. Whatever JUCE builds from a checked text must be the value the check's own
// parser reads (nlohmann's, as a document here): same kinds, members, elements, strings and
// numbers, nested no deeper than the limit. That catches the class of fault where the two parsers
// disagree about where a string, a number or the text ends.
#include "base/text/strict_json.h"
#include "base/text/strict_text.h"

#include "fuzz/fuzz_support.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>
#include <vector>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
using json = nlohmann::json;

juce::String describe (const json& value)
{
    const auto text = value.dump (-1, ' ', true, json::error_handler_t::replace);
    return juce::String::fromUTF8 (text.data(), (int) std::min<size_t> (text.size(), 200));
}

bool same_number (const json& expected, const juce::var& actual)
{
    if (! (actual.isInt() || actual.isInt64() || actual.isDouble()))
        return false;

    if (expected.is_number_integer())
    {
        // Integers within the int64 range (the check refuses the others) stay integers.
        const auto wanted = expected.is_number_unsigned() ? (juce::int64) expected.get<json::number_unsigned_t>()
                                                          : (juce::int64) expected.get<json::number_integer_t>();
        return (actual.isInt() || actual.isInt64()) && (juce::int64) actual == wanted;
    }

    const auto wanted = expected.get<double>();
    const auto got = static_cast<double> (actual);

    if (! std::isfinite (got))
        return false;

    // JUCE reads 17 significant digits and rounds on its own; the two may differ in the last place,
    // and either may flush what is below the smallest normal double to zero.
    const auto scale = std::max (std::abs (wanted), std::abs (got));
    return std::abs (wanted - got) <= scale * 1.0e-14 || scale < 1.0e-300;
}

// Compares without recursion (the values may be nested 512 deep), depth by depth.
void expect_same (const json& root_expected, const juce::var& root_actual)
{
    struct PAIR_T
    {
        const json* expected;
        const juce::var* actual;
        int depth;
    };
    std::vector<PAIR_T> pending { { &root_expected, &root_actual, 0 } };

    while (! pending.empty())
    {
        const auto [expected, actual, depth] = pending.back();
        pending.pop_back();

        const auto where = " (" + describe (*expected) + ")";

        switch (expected->type())
        {
            case json::value_t::null:
                FUZZ_CHECK (actual->isVoid(), "null read as " + actual->toString() + where);
                break;

            case json::value_t::boolean:
                FUZZ_CHECK (actual->isBool() && (bool) *actual == expected->get<bool>(), "boolean" + where);
                break;

            case json::value_t::string:
            {
                const auto& text = expected->get_ref<const json::string_t&>();
                FUZZ_CHECK (actual->isString() && actual->toString() == juce::String::fromUTF8 (text.data(), (int) text.size()),
                            "string read as " + actual->toString().quoted() + where);
                break;
            }

            case json::value_t::number_integer:
            case json::value_t::number_unsigned:
            case json::value_t::number_float:
                FUZZ_CHECK (same_number (*expected, *actual), "number read as " + actual->toString() + where);
                break;

            case json::value_t::array:
            {
                const auto* elements = actual->getArray();
                FUZZ_CHECK (elements != nullptr && (size_t) elements->size() == expected->size(), "array" + where);
                FUZZ_CHECK (depth < MAX_JSON_NESTING, "nested deeper than the limit");

                for (size_t i = 0; i < expected->size(); ++i)
                    pending.push_back ({ &(*expected)[i], &elements->getReference ((int) i), depth + 1 });

                break;
            }

            case json::value_t::object:
            {
                const auto* object = actual->getDynamicObject();
                FUZZ_CHECK (object != nullptr && (size_t) object->getProperties().size() == expected->size(), "object" + where);
                FUZZ_CHECK (depth < MAX_JSON_NESTING, "nested deeper than the limit");

                for (const auto& [key, value] : expected->items())
                {
                    const auto* member = object->getProperties().getVarPointer (juce::Identifier (juce::String::fromUTF8 (key.data(), (int) key.size())));
                    FUZZ_CHECK (member != nullptr, "member " + juce::String::fromUTF8 (key.data(), (int) key.size()).quoted() + " missing" + where);
                    pending.push_back ({ &value, member, depth + 1 });
                }

                break;
            }

            case json::value_t::binary:
            case json::value_t::discarded:
                FUZZ_CHECK (false, "the check let through a value no JSON text holds" + where);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    juce::Result checked = juce::Result::ok();
    juce::Result parsed = juce::Result::ok();
    juce::var value;

    fuzz::run_on_small_stack ([&] {
        checked = check_strict_json (data, size);
        parsed = parse_strict_json (data, size, value);
    });

    if (checked.failed())
    {
        // A refused text never reaches JUCE's reader, and the refusal says why.
        FUZZ_CHECK (parsed.failed() && parsed.getErrorMessage() == checked.getErrorMessage(), parsed.getErrorMessage());
        FUZZ_CHECK (value.isVoid(), "a refused text left a value");
        FUZZ_CHECK (checked.getErrorMessage().isNotEmpty() && is_strict_text (checked.getErrorMessage()), checked.getErrorMessage());
        return 0;
    }

    const auto* begin = reinterpret_cast<const char*> (data);
    const auto document = json::parse (begin, begin + size, nullptr, false);
    FUZZ_CHECK (! document.is_discarded(), "the check took a text its own parser refuses");

    if (parsed.failed())
    {
        // JUCE reads only an object or an array at the top, and refuses a member named "".
        FUZZ_CHECK (value.isVoid(), "a failed parse left a value");
        FUZZ_CHECK (! (document.is_object() || document.is_array())
                        || parsed.getErrorMessage().endsWith ("Invalid property name"),
                    parsed.getErrorMessage());
        return 0;
    }

    expect_same (document, value);

    // The value is released where it was made: on the small stack.
    fuzz::run_on_small_stack ([&value] { value = juce::var(); });
    return 0;
}
