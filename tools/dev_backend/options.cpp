/*
 * Turns the backend's command line into OPTIONS_T and prints its usage text. parse_options walks
 * argv once, left to right. The three flags that take no value are matched first, and every other
 * name consumes the next argument. Each value is checked before it is stored, so the first bad
 * argument ends parsing with its reason in `error`. Invites from --invite and --invite-file both
 * go through add_invite and accumulate, while a repeated --port, --role or lifetime option
 * overwrites the earlier value.
 */
#include "options.h"

#include "failures.h"
#include "lower_trimmed.h"
#include "token_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>

namespace dev_backend
{
namespace
{
// Appends the lower-trimmed address to options.invites only when it contains an '@' and passes
// is_field_text. Otherwise it sets `error`, quoting the text as given, and returns false. A
// repeated address is appended again.
bool add_invite (const std::string& text, OPTIONS_T& options, std::string& error)
{
    const auto email = lower_trimmed (text);

    if (email.find ('@') == std::string::npos || ! is_field_text (email))
    {
        error = "not an e-mail address: " + text;
        return false;
    }

    options.invites.push_back (email);
    return true;
}

bool read_invite_file (const std::string& path, OPTIONS_T& options, std::string& error)
{
    std::ifstream in (path);

    if (! in)
    {
        error = "cannot read invite file " + path;
        return false;
    }

    for (std::string line; std::getline (in, line);)
    {
        line = lower_trimmed (line.substr (0, line.find ('#')));

        if (! line.empty() && ! add_invite (line, options, error))
            return false;
    }

    return true;
}

// Accepts only plain decimal digits in [1, most], so signs, spaces and "0x" forms give nothing.
// The 12-digit cap keeps std::stoll well inside the long long range. For example, with most 65535,
// both "0" and "65536" give nothing and "080" gives 80.
std::optional<long long> whole_number (const std::string& text, long long most)
{
    if (text.empty() || text.size() > 12 || ! std::all_of (text.begin(), text.end(), [] (unsigned char c) { return std::isdigit (c) != 0; }))
        return std::nullopt;

    const auto value = std::stoll (text);
    return value >= 1 && value <= most ? std::optional<long long> (value) : std::nullopt;
}
} // namespace

void print_usage (std::ostream& out)
{
    out << "usage: SonvellaDevBackend [--port N] [--invite EMAIL]... [--invite-file FILE] [--role ROLE]\n"
           "                          [--token-lifetime SECONDS] [--pending-lifetime SECONDS]\n"
           "                          [--token-store FILE] [--log FILE] [--fail ROUTE=KIND[*COUNT]]...\n"
           "                          [--show-tokens] [--allow-missing-client]\n"
           "Serves Sonvella's sign-in endpoints on http://127.0.0.1:N (default 18787), for development\n"
           "builds and end-to-end tests. Requests must name 127.0.0.1:N or localhost:N as their Host;\n"
           "POSTs must carry one Content-Length, Content-Type: application/json and\n"
           "X-Sonvella-Client: sonvella-app/VERSION.\n"
           "  --invite, --invite-file  the invited addresses; the file has one a line, '#' starts a comment\n"
           "  --role                   the role of every token issued (default tester)\n"
           "  --token-lifetime         how long access tokens last (default 86400)\n"
           "  --pending-lifetime       how long codes and Google sign-ins wait (default 600)\n"
           "  --token-store            keeps issued tokens in FILE (mode 0600), so they survive a restart\n"
           "  --log                    writes the console to FILE (created with mode 0600), not to\n"
           "                           standard output\n"
           "  --fail ROUTE=KIND[*COUNT]  answers ROUTE (a path such as /launch/auth/google/poll) with a\n"
           "                           chosen failure, for its first COUNT requests or all of them. KIND:\n"
           "                             500 to 599  that status with an HTML body\n"
           "                             not-json    status 200 with an HTML body\n"
           "                             slow:MS     the normal answer after MS milliseconds\n"
           "  --show-tokens            shows access tokens in the console (hidden otherwise); for tests\n"
           "                           that compare them with the program's stored session\n"
           "  --allow-missing-client   accepts POSTs without X-Sonvella-Client (a wrong value is still\n"
           "                           refused); for tests that post as another client would\n"
           "The console shows every request, each code it sends, and never an access token unless told.\n";
}

// argv[0] is skipped. "--help" or "-h" returns at once with help set and ignores everything after
// it, even arguments that would otherwise be errors.
std::optional<OPTIONS_T> parse_options (int argc, char** argv, std::string& error)
{
    OPTIONS_T options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];

        if (name == "--help" || name == "-h")
        {
            options.help = true;
            return options;
        }

        if (name == "--show-tokens")
        {
            options.show_tokens = true;
            continue;
        }

        if (name == "--allow-missing-client")
        {
            options.allow_missing_client = true;
            continue;
        }

        // Every remaining name takes a value, so an unknown name given last is reported as a
        // missing value, not as an unknown option.
        if (i + 1 >= argc)
        {
            error = "missing value after " + name;
            return std::nullopt;
        }

        // Consumes the value so the loop's ++i moves past it. A value that itself starts with "--"
        // is still taken as the value.
        const std::string value = argv[++i];

        if (name == "--port")
        {
            const auto port = whole_number (value, 65535);

            if (! port)
            {
                error = "bad port: " + value;
                return std::nullopt;
            }

            options.port = static_cast<int> (*port);
        }
        else if (name == "--invite")
        {
            if (! add_invite (value, options, error))
                return std::nullopt;
        }
        else if (name == "--invite-file")
        {
            if (! read_invite_file (value, options, error))
                return std::nullopt;
        }
        else if (name == "--role")
        {
            if (! is_field_text (value))
            {
                error = "bad role: " + value;
                return std::nullopt;
            }

            options.role = value;
        }
        else if (name == "--token-lifetime" || name == "--pending-lifetime")
        {
            const auto is_token = name == "--token-lifetime";
            // Token lifetimes may reach ten years (315,360,000 s) and pending lifetimes one day
            // (86,400 s); zero or anything above the bound is refused.
            const auto seconds = whole_number (value, is_token ? 10LL * 365 * 24 * 3600 : 24 * 3600);

            if (! seconds)
            {
                error = "bad number of seconds after " + name + ": " + value;
                return std::nullopt;
            }

            (is_token ? options.token_lifetime_s : options.pending_lifetime_s) = *seconds;
        }
        else if (name == "--token-store")
        {
            options.token_store = value;
        }
        else if (name == "--log")
        {
            options.log_file = value;
        }
        else if (name == "--fail")
        {
            // The spec is checked by adding it to a local FAILURES_T that is then dropped; only
            // the text is kept, in options.failures.
            FAILURES_T check;

            if (! check.add (value, error))
            {
                // add has already written its reason into `error`; this prefixes it with the
                // option and the value that failed.
                error = "bad --fail " + value + ": " + error;
                return std::nullopt;
            }

            options.failures.push_back (value);
        }
        else
        {
            error = "unknown option " + name;
            return std::nullopt;
        }
    }

    return options;
}
} // namespace dev_backend
