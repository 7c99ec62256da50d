// The start-up link's way from the process's arguments to the link handler, as a round trip: any
// bytes as /proc/self/cmdline (arguments each ended by a NUL byte) are quoted into one command line,
// and the link taken from it must be exactly the argument that holds it, when that argument starts
// with "sonvella://"; arguments that are not text or hold a double quote are left out. The same
// bytes as one command line (the Windows shape) give a link that lies inside it and ends where the
// rule says.
#include "base/log/file_log.h"
#include "base/text/deep_link.h"
#include "base/text/strict_text.h"
#include "platform/url_scheme/linux/url_scheme_handler_linux.h"
#include "platform/url_scheme/startup_url.h"

#include "fuzz/fuzz_support.h"

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
// The arguments the command line keeps, in order.
juce::StringArray kept_arguments (const std::string& bytes)
{
    juce::StringArray arguments;
    size_t start = 0;

    for (auto end = bytes.find ('\0'); end != std::string::npos; end = bytes.find ('\0', start))
    {
        const auto argument = strict_utf8_text (bytes.data() + start, end - start);

        if (argument.has_value() && ! argument->containsChar ('"'))
            arguments.add (*argument);

        start = end + 1;
    }

    return arguments;
}

// The link the kept arguments hold, as the quoting and the rule of find_startup_url give it.
juce::String expected_link (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        const auto start = argument.indexOf (URL_SCHEME_PREFIX);

        if (start < 0)
            continue;

        // Right after its opening quote: the whole argument. Inside it: up to a space, or to the
        // end of the argument and its closing quote.
        if (start == 0)
            return argument;

        const auto rest = argument.substring (start);
        const auto space = rest.indexOfChar (' ');
        return space >= 0 ? rest.substring (0, space) : rest + "\"";
    }

    return {};
}

void check_arguments (const std::string& bytes)
{
    const auto arguments = kept_arguments (bytes);
    const auto command_line = command_line_from_process_arguments (juce::MemoryBlock (bytes.data(), bytes.size()));
    FUZZ_CHECK (command_line == command_line_from_arguments (arguments), command_line.substring (0, 300).quoted());

    fuzz::clear_log();
    juce::StringArray delivered;
    deliver_startup_url (command_line, [&delivered] (const juce::String& url) { delivered.add (url); });

    const auto expected = expected_link (arguments);

    if (expected.isEmpty())
    {
        FUZZ_CHECK (delivered.isEmpty(), delivered.joinIntoString ("|").substring (0, 300).quoted());
        return;
    }

    FUZZ_CHECK (delivered.size() == 1 && delivered[0] == expected,
                "expected " + expected.substring (0, 300).quoted() + ", delivered " + delivered.joinIntoString ("|").substring (0, 300).quoted());

    // Logged once, with its code hidden.
    const auto logged = escape_log_line ("[url_scheme] startup URL from argv: " + redact_deep_link (expected));
    FUZZ_CHECK (fuzz::log_lines().contains (logged), fuzz::log_lines().joinIntoString ("\n").substring (0, 600));
}

void check_command_line (const juce::String& command_line)
{
    const auto link = find_startup_url (command_line);

    if (link.isEmpty())
    {
        FUZZ_CHECK (! command_line.contains (URL_SCHEME_PREFIX), command_line.substring (0, 300).quoted());
        return;
    }

    const auto start = command_line.indexOf (URL_SCHEME_PREFIX);
    const auto quoted = start > 0 && command_line[start - 1] == '"';
    const auto detail = command_line.substring (0, 300).quoted() + " -> " + link.substring (0, 300).quoted();

    FUZZ_CHECK (command_line.substring (start).startsWith (link) && link.startsWith (URL_SCHEME_PREFIX), detail);
    FUZZ_CHECK (! link.containsChar (quoted ? '"' : ' '), detail);

    // It runs to the end of the text or stops right before the character that ends it.
    const auto after = start + link.length();
    FUZZ_CHECK (after == command_line.length() || command_line[after] == (quoted ? '"' : ' '), detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto bytes = fuzz::bytes_of (data, size);
    check_arguments (bytes);

    if (const auto text = strict_utf8_text (bytes.data(), bytes.size()))
        check_command_line (*text);

    return 0;
}
