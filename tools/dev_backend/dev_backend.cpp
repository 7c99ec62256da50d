// A local development backend for Sonvella: the six sign-in endpoints on 127.0.0.1, with an
// invite list, one-time codes printed to the console, challenge and access tokens, and a
// simulated Google sign-in whose approval page is served by this program itself.
//
//   SonvellaDevBackend [--port 18787] [--invite a@b.c]... [--invite-file FILE]
//                      [--role ROLE] [--token-lifetime SECONDS] [--token-store FILE]
//
// Every request is logged to standard output as "[dev_backend] METHOD PATH -> STATUS".
#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using CLOCK_T = std::chrono::system_clock;

constexpr int DEFAULT_PORT = 18787;
constexpr const char* HOST = "127.0.0.1";
// Challenges and pending Google sign-ins both expire 600 s (ten minutes) after they are made.
constexpr long long CHALLENGE_LIFETIME_S = 600;
constexpr long long GOOGLE_STATE_LIFETIME_S = 600;
// A challenge is erased on its fifth wrong code.
constexpr int MAX_CODE_ATTEMPTS = 5;
// Passed to set_payload_max_length in main: the library's limit on request bodies, 64 KiB.
constexpr size_t MAX_BODY_BYTES = 64 * 1024;

// Wall-clock seconds since the epoch. Every expiry time, including those in the token store, uses
// this scale, so stored tokens remain comparable after a restart.
long long now_s()
{
    return std::chrono::duration_cast<std::chrono::seconds> (CLOCK_T::now().time_since_epoch()).count();
}

// ---- output -------------------------------------------------------------------------------

std::mutex log_mutex;

// One mutex serialises the lines so that concurrent handlers do not interleave them, and endl
// flushes each one.
void log (const std::string& line)
{
    const std::lock_guard<std::mutex> hold (log_mutex);
    std::cout << "[dev_backend] " << line << std::endl;
}

// ---- JSON ---------------------------------------------------------------------------------

std::string json_string (const std::string& text)
{
    // Escapes the quote, the backslash and control characters for a JSON string literal. Bytes of
    // 0x80 and above pass through unchanged, so UTF-8 input stays UTF-8.
    std::string out = "\"";

    for (const auto c : text)
    {
        switch (c)
        {
            case '"':  out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if ((unsigned char) c < 0x20)
                {
                    char escaped[8];
                    std::snprintf (escaped, sizeof (escaped), "\\u%04x", (unsigned) c);
                    out += escaped;
                }
                else
                {
                    out += c;
                }
        }
    }

    return out + "\"";
}

// One JSON object, built member by member; values are strings or plain numbers and booleans.
class JSON_OBJECT_T
{
public:
    // text quotes its value, while number and flag insert theirs bare.
    JSON_OBJECT_T& text (const std::string& name, const std::string& value) { return raw (name, json_string (value)); }
    JSON_OBJECT_T& number (const std::string& name, long long value) { return raw (name, std::to_string (value)); }
    JSON_OBJECT_T& flag (const std::string& name, bool value) { return raw (name, value ? "true" : "false"); }
    std::string str() const { return "{" + body + "}"; }

private:
    JSON_OBJECT_T& raw (const std::string& name, const std::string& value)
    {
        // Members are joined with commas in call order. A repeated name is written a second time,
        // not replaced.
        body += (body.empty() ? "" : ",") + json_string (name) + ":" + value;
        return *this;
    }

    std::string body;
};

void append_utf8 (std::string& out, unsigned code_point)
{
    if (code_point < 0x80)
    {
        out += (char) code_point;
    }
    else if (code_point < 0x800)
    {
        // Example: U+00E9 is below 0x800, so it becomes 0xC3 (0xc0 | 3) and 0xA9 (0x80 | 0x29).
        out += (char) (0xc0 | (code_point >> 6));
        out += (char) (0x80 | (code_point & 0x3f));
    }
    else if (code_point < 0x10000)
    {
        out += (char) (0xe0 | (code_point >> 12));
        out += (char) (0x80 | ((code_point >> 6) & 0x3f));
        out += (char) (0x80 | (code_point & 0x3f));
    }
    else
    {
        // Code points from 0x10000 upward, as built from surrogate pairs, take four bytes.
        out += (char) (0xf0 | (code_point >> 18));
        out += (char) (0x80 | ((code_point >> 12) & 0x3f));
        out += (char) (0x80 | ((code_point >> 6) & 0x3f));
        out += (char) (0x80 | (code_point & 0x3f));
    }
}

// Reads a request body that must be one flat JSON object. String members are returned; members
// of other kinds are accepted only as scalars and skipped. Nested arrays or objects, or anything
// that is not such an object, give no value: the clients of this backend never send them.
class FLAT_JSON_READER_T
{
public:
    // Holds a reference to the text, so the reader must not outlive the string it was given.
    explicit FLAT_JSON_READER_T (const std::string& text_to_read) : text (text_to_read) {}

    // Returns the map only when the whole text, apart from surrounding whitespace, is one object.
    // For a repeated name the last string value wins.
    std::optional<std::map<std::string, std::string>> read()
    {
        std::map<std::string, std::string> members;
        skip_space();

        if (! take ('{'))
            return std::nullopt;

        skip_space();

        // An empty object "{}" gives an empty map, as long as nothing but whitespace follows it.
        if (take ('}'))
            return finished() ? std::optional (members) : std::nullopt;

        for (;;)
        {
            skip_space();
            auto name = read_string();
            skip_space();

            if (! name || ! take (':'))
                return std::nullopt;

            skip_space();

            // Only a value that starts with a quote is stored. Anything else must be a bare run
            // such as a number, true or null, which is skipped.
            if (peek() == '"')
            {
                auto value = read_string();

                if (! value)
                    return std::nullopt;

                members[*name] = *value;
            }
            else if (! skip_scalar())
            {
                return std::nullopt;
            }

            skip_space();

            // After a member, only a "}" that ends the text or a "," leading to another member is
            // accepted. A trailing comma fails because read_string then finds no opening quote.
            if (take ('}'))
                return finished() ? std::optional (members) : std::nullopt;

            if (! take (','))
                return std::nullopt;
        }
    }

private:
    // Returns '\0' past the end, which lets take and the quote test fail there without a bounds
    // check of their own.
    char peek() const { return position < text.size() ? text[position] : '\0'; }

    bool take (char c)
    {
        if (peek() != c)
            return false;

        ++position;
        return true;
    }

    void skip_space()
    {
        while (position < text.size() && std::isspace ((unsigned char) text[position]))
            ++position;
    }

    bool finished()
    {
        skip_space();
        return position == text.size();
    }

    // Accepts any run of letters, digits, '-', '+' and '.'. An empty run, as at '[' or '{', fails
    // the read, which is how nested values are refused.
    bool skip_scalar()
    {
        const auto start = position;

        while (position < text.size() && (std::isalnum ((unsigned char) text[position]) || text[position] == '-'
                                          || text[position] == '+' || text[position] == '.'))
            ++position;

        return position > start;
    }

    std::optional<unsigned> read_hex4()
    {
        // Four more characters must remain. Position advances past each one read, even when a
        // later one fails.
        if (position + 4 > text.size())
            return std::nullopt;

        unsigned value = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto c = text[position++];

            if (! std::isxdigit ((unsigned char) c))
                return std::nullopt;

            // Example: "00e9" gives 0*16*16*16 + 0 + 14*16 + 9 = 233.
            value = value * 16 + (unsigned) (std::isdigit ((unsigned char) c) ? c - '0' : std::tolower (c) - 'a' + 10);
        }

        return value;
    }

    // Needs an opening quote at the current position. Returns the decoded text with position just
    // past the closing quote.
    std::optional<std::string> read_string()
    {
        if (! take ('"'))
            return std::nullopt;

        std::string out;

        while (position < text.size())
        {
            const auto c = text[position++];

            // An unescaped quote ends the string. Raw control characters and other bytes are
            // copied as they are.
            if (c == '"')
                return out;

            if (c != '\\')
            {
                out += c;
                continue;
            }

            if (position >= text.size())
                return std::nullopt;

            switch (text[position++])
            {
                case '"':  out += '"'; break;
                case '\\': out += '\\'; break;
                case '/':  out += '/'; break;
                case 'b':  out += '\b'; break;
                case 'f':  out += '\f'; break;
                case 'n':  out += '\n'; break;
                case 'r':  out += '\r'; break;
                case 't':  out += '\t'; break;
                case 'u':
                {
                    auto code_point = read_hex4();

                    if (! code_point)
                        return std::nullopt;

                    if (*code_point >= 0xd800 && *code_point < 0xdc00 && take ('\\') && take ('u'))
                    {
                        const auto low = read_hex4();

                        if (! low || *low < 0xdc00 || *low >= 0xe000)
                            return std::nullopt;

                        *code_point = 0x10000 + ((*code_point - 0xd800) << 10) + (*low - 0xdc00);
                    }

                    append_utf8 (out, *code_point);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }

        // The text ended before the closing quote.
        return std::nullopt;
    }

    const std::string& text;
    size_t position = 0;
};

// ---- small helpers ------------------------------------------------------------------------

std::string lower_trimmed (std::string text)
{
    // Invite entries and e-mails from requests all pass through this, so matches against the
    // invite set ignore case and surrounding whitespace.
    const auto not_space = [] (unsigned char c) { return ! std::isspace (c); };
    text.erase (text.begin(), std::find_if (text.begin(), text.end(), not_space));
    text.erase (std::find_if (text.rbegin(), text.rend(), not_space).base(), text.end());
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

std::string html_escape (const std::string& text)
{
    std::string out;

    for (const auto c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }

    return out;
}

// Keeps letters, digits and "-_.~", and percent-encodes every other byte in upper-case hex.
// Example: "a b" becomes "a%20b".
std::string url_escape (const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;

    for (const auto c : text)
    {
        if (std::isalnum ((unsigned char) c) || c == '-' || c == '_' || c == '.' || c == '~')
        {
            out += c;
        }
        else
        {
            out += '%';
            out += hex[((unsigned char) c) >> 4];
            out += hex[((unsigned char) c) & 15];
        }
    }

    return out;
}

// ---- options ------------------------------------------------------------------------------

struct OPTIONS_T
{
    int port = DEFAULT_PORT;
    std::vector<std::string> invites;
    std::string role = "tester";
    // One day, in seconds.
    long long token_lifetime_s = 24 * 3600;
    // Empty means tokens are kept in memory only and are lost on exit.
    std::string token_store;
};

void print_usage()
{
    std::cerr << "usage: SonvellaDevBackend [--port N] [--invite EMAIL]... [--invite-file FILE]\n"
                 "                          [--role ROLE] [--token-lifetime SECONDS] [--token-store FILE]\n"
                 "  Serves the Sonvella sign-in endpoints on http://127.0.0.1:N (default " << DEFAULT_PORT << ").\n"
                 "  --invite-file reads one address a line; '#' starts a comment.\n"
                 "  --token-store keeps issued access tokens in FILE, so they survive a restart.\n";
}

// Returns false only when the file cannot be opened. Addresses are appended after any given by
// earlier --invite options.
bool read_invite_file (const std::string& path, std::vector<std::string>& invites)
{
    std::ifstream in (path);

    if (! in)
        return false;

    for (std::string line; std::getline (in, line);)
    {
        // Text from the first '#' onward is dropped before trimming, so a line holding only a
        // comment or spaces adds nothing.
        line = lower_trimmed (line.substr (0, line.find ('#')));

        if (! line.empty())
            invites.push_back (line);
    }

    return true;
}

std::optional<OPTIONS_T> parse_options (int argc, char** argv)
{
    OPTIONS_T options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        // Every option except the help flags takes the next argument as its value, so a lone
        // trailing option is an error. A help flag in an option's place ends parsing with no
        // options, and main then prints the usage.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;

        if (name == "--help" || name == "-h")
            return std::nullopt;

        if (value == nullptr)
        {
            std::cerr << "missing value after " << name << "\n";
            return std::nullopt;
        }

        ++i;

        if (name == "--port")
        {
            // atoi gives 0 for non-numeric text, which the range check then rejects.
            options.port = std::atoi (value);

            if (options.port <= 0 || options.port > 65535)
            {
                std::cerr << "bad port: " << value << "\n";
                return std::nullopt;
            }
        }
        else if (name == "--invite")
        {
            options.invites.push_back (lower_trimmed (value));
        }
        else if (name == "--invite-file")
        {
            if (! read_invite_file (value, options.invites))
            {
                std::cerr << "cannot read invite file " << value << "\n";
                return std::nullopt;
            }
        }
        else if (name == "--role")
        {
            options.role = value;
        }
        else if (name == "--token-lifetime")
        {
            // Taken as seconds and added to now_s() for each token issued.
            options.token_lifetime_s = std::atoll (value);
        }
        else if (name == "--token-store")
        {
            options.token_store = value;
        }
        else
        {
            std::cerr << "unknown option " << name << "\n";
            return std::nullopt;
        }
    }

    return options;
}

// ---- the backend's state ------------------------------------------------------------------

struct CHALLENGE_T
{
    std::string email;
    std::string code;
    long long expires_at = 0;
    // Wrong codes tried so far, compared against MAX_CODE_ATTEMPTS.
    int attempts = 0;
};

struct ACCESS_TOKEN_T
{
    std::string email;
    std::string role;
    // Wall-clock second from now_s() from which the token is refused.
    long long expires_at = 0;
};

struct GOOGLE_SIGNIN_T
{
    // A sign-in is pending until the approval page decides it. After that it stays approved or
    // refused, because google_approve acts only on pending sign-ins.
    enum class STATUS_E { pending, approved, refused };

    STATUS_E status = STATUS_E::pending;
    std::string redirect_uri;
    std::string email;
    // The one-time code made on approval and checked by google_verify; code_used stops its reuse.
    std::string code;
    bool code_used = false;
    // The token handed out by google_poll, made on the first poll after approval.
    std::string token;
    long long expires_at = 0;
};

// All changing state (challenges, tokens, sign-ins and the generator) is guarded by one mutex.
// Each handler takes it once, and helpers marked as such expect it to be held already.
class DEV_BACKEND_T
{
public:
    // invites is built from options, which works because options is declared before invites and so
    // is initialised first. The token store is read before any route exists, so tokens from an
    // earlier run are valid from the first request.
    explicit DEV_BACKEND_T (OPTIONS_T options_to_use)
        : options (std::move (options_to_use)),
          invites (options.invites.begin(), options.invites.end()),
          random (std::random_device {}())
    {
        load_tokens();
    }

    void add_routes (httplib::Server& server)
    {
        // Every handler captures this, so the backend must outlive the server's listening.
        server.Post ("/launch/auth/request-code", [this] (const auto& req, auto& res) { request_code (req, res); });
        server.Post ("/launch/auth/verify-code", [this] (const auto& req, auto& res) { verify_code (req, res); });
        server.Post ("/launch/auth/google/url", [this] (const auto& req, auto& res) { google_url (req, res); });
        server.Get ("/launch/auth/google/poll", [this] (const auto& req, auto& res) { google_poll (req, res); });
        server.Post ("/launch/auth/google/verify", [this] (const auto& req, auto& res) { google_verify (req, res); });
        server.Get ("/launch/verify-token", [this] (const auto& req, auto& res) { verify_token (req, res); });
        server.Get ("/dev/google/authorize", [this] (const auto& req, auto& res) { google_page (req, res); });
        server.Get ("/dev/google/approve", [this] (const auto& req, auto& res) { google_approve (req, res); });
        server.Get ("/", [this] (const auto&, auto& res) { index_page (res); });
    }

    const OPTIONS_T options;

private:
    // ---- replies ----

    static void reply (httplib::Response& res, int status, const JSON_OBJECT_T& body)
    {
        res.status = status;
        res.set_content (body.str(), "application/json");
    }

    static void fail (httplib::Response& res, int status, const std::string& error, const std::string& message)
    {
        reply (res, status, JSON_OBJECT_T().text ("error", error).text ("message", message));
    }

    // The body as a flat JSON object, or a 400 reply.
    static std::optional<std::map<std::string, std::string>> body_of (const httplib::Request& req, httplib::Response& res)
    {
        // A missing or empty body also fails, because the reader needs at least "{}".
        auto members = FLAT_JSON_READER_T (req.body).read();

        // The 400 reply is written here. Callers only return when the result is empty.
        if (! members)
            fail (res, 400, "bad_request", "the body must be a JSON object of strings");

        return members;
    }

    static std::string member (const std::map<std::string, std::string>& members, const std::string& name)
    {
        const auto found = members.find (name);
        // An absent member reads as empty text, which each caller's own checks then reject or
        // treat as no value.
        return found == members.end() ? std::string() : found->second;
    }

    std::string base_url() const { return std::string ("http://") + HOST + ":" + std::to_string (options.port); }

    // ---- random values ----

    std::string random_hex (int bytes)
    {
        static const char* hex = "0123456789abcdef";
        std::string out;

        for (int i = 0; i < bytes; ++i)
        {
            // Each call to the 64-bit generator gives one byte, its low eight bits. Example: 24
            // bytes give 48 hex digits.
            const auto byte = (unsigned) (random() & 0xff);
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }

        return out;
    }

    std::string random_code()
    {
        // Six digits: 100000 plus a value from 0 to 899999, so from 100000 to 999999.
        return std::to_string (100000 + random() % 900000);
    }

    // ---- access tokens ----

    // Issues a token; the caller holds `mutex`.
    std::string issue_token (const std::string& email)
    {
        // A token is "dev_" followed by 48 hex digits.
        const auto token = "dev_" + random_hex (24);
        const ACCESS_TOKEN_T issued { email, options.role, now_s() + options.token_lifetime_s };
        // Kept in memory and appended to the store file, if one is set, before the token is
        // returned.
        tokens[token] = issued;
        store_token (token, issued);
        return token;
    }

    JSON_OBJECT_T signed_in_reply (const std::string& token) const
    {
        // at() throws for an absent token. Each caller passes one that issue_token has put in the
        // map, and tokens are never erased. expires_in is computed at reply time, so it reports
        // the remaining life.
        const auto& issued = tokens.at (token);
        return JSON_OBJECT_T()
            .text ("token", token)
            .text ("access_token", token)
            .text ("role", issued.role)
            .text ("email", issued.email)
            .number ("expires_in", issued.expires_at - now_s());
    }

    void load_tokens()
    {
        if (options.token_store.empty())
            return;

        std::ifstream in (options.token_store);
        ACCESS_TOKEN_T issued;

        // Each entry is a token, e-mail, role and expiry separated by whitespace, and reading
        // stops at the first entry that does not parse. Expired entries are skipped, and a token
        // repeated later in the file overwrites its earlier values.
        for (std::string token; in >> token >> issued.email >> issued.role >> issued.expires_at;)
            if (issued.expires_at > now_s())
                tokens[token] = issued;

        // The count is of tokens kept after expired ones were dropped.
        log ("token store " + options.token_store + ": " + std::to_string (tokens.size()) + " valid token(s)");
    }

    void store_token (const std::string& token, const ACCESS_TOKEN_T& issued) const
    {
        if (options.token_store.empty())
            return;

        // The store holds bearer tokens: readable by its user only.
        const auto previous_umask = ::umask (077);
        std::ofstream out (options.token_store, std::ios::app);
        ::umask (previous_umask);
        // Appends one line per token. load_tokens reads the same four fields back in this order.
        out << token << ' ' << issued.email << ' ' << issued.role << ' ' << issued.expires_at << '\n';
    }

    // ---- e-mail sign-in ----

    void request_code (const httplib::Request& req, httplib::Response& res)
    {
        const auto body = body_of (req, res);

        if (! body)
            return;

        const auto email = lower_trimmed (member (*body, "email"));

        // The only format check is that the address contains '@'. Invitation is then decided by an
        // exact match in the lower-cased invite set.
        if (email.find ('@') == std::string::npos)
            return fail (res, 400, "invalid_email", "Enter a valid e-mail address.");

        const std::lock_guard<std::mutex> hold (mutex);

        if (invites.count (email) == 0)
        {
            log ("request-code: " + email + " is not on the invite list");
            return fail (res, 403, "not_invited", "This address is not on the invite list yet.");
        }

        const auto challenge_token = "ch_" + random_hex (16);
        // Each request makes a new challenge. Earlier ones for the same address stay valid until
        // they expire, are used or run out of attempts.
        const CHALLENGE_T challenge { email, random_code(), now_s() + CHALLENGE_LIFETIME_S, 0 };
        challenges[challenge_token] = challenge;
        // The code reaches the user only through this console line. The reply carries just the
        // challenge token.
        log ("request-code: sign-in code for " + email + ": " + challenge.code);
        reply (res, 200, JSON_OBJECT_T().text ("challenge_token", challenge_token).number ("expires_in", CHALLENGE_LIFETIME_S));
    }

    void verify_code (const httplib::Request& req, httplib::Response& res)
    {
        const auto body = body_of (req, res);

        if (! body)
            return;

        const auto email = lower_trimmed (member (*body, "email"));
        const auto code = member (*body, "code");
        const std::lock_guard<std::mutex> hold (mutex);
        // The lookup, check and erase all happen under the lock, so two requests cannot both use
        // one challenge.
        const auto found = challenges.find (member (*body, "challenge_token"));

        // A challenge presented with a different e-mail is treated as unknown, and its attempt
        // count is left unchanged.
        if (found == challenges.end() || found->second.email != email || found->second.expires_at <= now_s())
        {
            log ("verify-code: unknown or expired challenge for " + email);
            return fail (res, 401, "invalid_challenge", "Ask for a new code.");
        }

        if (found->second.code != code)
        {
            // Example: with five attempts allowed, the first wrong code leaves 4. The fifth leaves
            // 0 and erases the challenge, so a sixth try gets invalid_challenge.
            const auto attempts_left = MAX_CODE_ATTEMPTS - ++found->second.attempts;
            log ("verify-code: wrong code for " + email + ", " + std::to_string (attempts_left) + " attempt(s) left");

            if (attempts_left <= 0)
                challenges.erase (found);

            return fail (res, 401, "invalid_code", "The code is not correct.");
        }

        // Erased before the token is issued, so a correct code signs in once only.
        challenges.erase (found);
        const auto token = issue_token (email);
        log ("verify-code: " + email + " signed in, token " + token);
        reply (res, 200, signed_in_reply (token));
    }

    // ---- simulated Google sign-in ----

    void google_url (const httplib::Request& req, httplib::Response& res)
    {
        const auto body = body_of (req, res);

        if (! body)
            return;

        const std::lock_guard<std::mutex> hold (mutex);
        const auto state = "st_" + random_hex (16);
        // operator[] creates a fresh pending sign-in under the new state. The body must still be a
        // JSON object, though no member is required.
        auto& signin = google_signins[state];
        signin.redirect_uri = member (*body, "redirect_uri");
        signin.expires_at = now_s() + GOOGLE_STATE_LIFETIME_S;
        // The state is URL-escaped for the query, although its "st_" and hex characters need no
        // escaping.
        const auto auth_url = base_url() + "/dev/google/authorize?state=" + url_escape (state);
        log ("google/url: pending sign-in " + state + "; approve it at " + auth_url);
        reply (res, 200, JSON_OBJECT_T().text ("auth_url", auth_url).text ("state", state));
    }

    // The pending sign-in for `state`, or nullptr; the caller holds `mutex`.
    GOOGLE_SIGNIN_T* find_signin (const std::string& state)
    {
        const auto found = google_signins.find (state);

        // An expired sign-in counts as absent but stays in the map.
        if (found == google_signins.end() || found->second.expires_at <= now_s())
            return nullptr;

        return &found->second;
    }

    void google_poll (const httplib::Request& req, httplib::Response& res)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        // get_param_value gives empty text for a missing state, and that matches no entry because
        // every key begins "st_".
        auto* signin = find_signin (req.get_param_value ("state"));

        if (signin == nullptr)
            return fail (res, 404, "unknown_state", "No sign-in is pending for this state.");

        switch (signin->status)
        {
            case GOOGLE_SIGNIN_T::STATUS_E::pending:
                // A 202 with status "pending" tells the client to keep polling.
                return reply (res, 202, JSON_OBJECT_T().text ("status", "pending"));

            case GOOGLE_SIGNIN_T::STATUS_E::refused:
                return fail (res, 403, "not_invited", signin->email + " is not on the invite list.");

            case GOOGLE_SIGNIN_T::STATUS_E::approved:
                // The token is made on the first poll after approval, and the same token is
                // returned on every later poll.
                if (signin->token.empty())
                    signin->token = issue_token (signin->email);

                log ("google/poll: " + signin->email + " signed in, token " + signin->token);
                return reply (res, 200, signed_in_reply (signin->token));
        }
    }

    void google_verify (const httplib::Request& req, httplib::Response& res)
    {
        const auto body = body_of (req, res);

        if (! body)
            return;

        const std::lock_guard<std::mutex> hold (mutex);
        auto* signin = find_signin (member (*body, "state"));
        const auto code = member (*body, "code");

        // The sign-in must be approved and its code unused, and the given code must be non-empty
        // and match. Every failure gets the same reply.
        if (signin == nullptr || signin->status != GOOGLE_SIGNIN_T::STATUS_E::approved || signin->code_used
            || code.empty() || signin->code != code)
        {
            log ("google/verify: code refused");
            return fail (res, 401, "invalid_code", "The sign-in code is not valid.");
        }

        // Marked used before the token is issued, so a second verify with the same code is
        // refused. The token issued here is separate from the one google_poll hands out.
        signin->code_used = true;
        const auto token = issue_token (signin->email);
        log ("google/verify: " + signin->email + " signed in, token " + token
             + " (redirect_uri " + member (*body, "redirect_uri") + ")");
        reply (res, 200, signed_in_reply (token));
    }

    static void html (httplib::Response& res, int status, const std::string& title, const std::string& body)
    {
        res.status = status;
        // The title is escaped here, but body is inserted as given, so callers escape any request
        // text they put in it.
        res.set_content ("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + html_escape (title)
                             + "</title><style>body{font:16px sans-serif;margin:3em auto;max-width:40em}"
                               "code{background:#eee;padding:2px 4px}</style></head><body><h1>"
                             + html_escape (title) + "</h1>" + body + "</body></html>",
                         "text/html; charset=utf-8");
    }

    // The stand-in for Google's consent screen: pick an address and approve.
    void google_page (const httplib::Request& req, httplib::Response& res)
    {
        const auto state = req.get_param_value ("state");
        const std::lock_guard<std::mutex> hold (mutex);

        if (find_signin (state) == nullptr)
            return html (res, 404, "Unknown sign-in", "<p>This sign-in is unknown or has expired. Start it again in Sonvella.</p>");

        // The first invited address, in command-line order, is offered as the default e-mail.
        const auto suggested = options.invites.empty() ? std::string() : options.invites.front();
        // The state goes back through a hidden field, so the approval request names the same
        // sign-in.
        html (res, 200, "Sonvella development sign-in",
              "<p>This page stands in for Google sign-in.</p>"
              "<form action=\"/dev/google/approve\" method=\"get\">"
              "<input type=\"hidden\" name=\"state\" value=\"" + html_escape (state) + "\">"
              "<label>E-mail <input name=\"email\" value=\"" + html_escape (suggested) + "\"></label> "
              "<button type=\"submit\">Approve</button></form>");
    }

    void google_approve (const httplib::Request& req, httplib::Response& res)
    {
        const auto state = req.get_param_value ("state");
        const auto email = lower_trimmed (req.get_param_value ("email"));
        const std::lock_guard<std::mutex> hold (mutex);
        auto* signin = find_signin (state);

        // Only a pending sign-in can be decided. A second submission for the same state gets this
        // page.
        if (signin == nullptr || signin->status != GOOGLE_SIGNIN_T::STATUS_E::pending)
            return html (res, 404, "Unknown sign-in", "<p>This sign-in is unknown, expired or already decided.</p>");

        // The e-mail is stored even when refused, so that google_poll can name it in its 403
        // reply.
        signin->email = email;

        if (invites.count (email) == 0)
        {
            signin->status = GOOGLE_SIGNIN_T::STATUS_E::refused;
            log ("google: " + email + " is not on the invite list; sign-in " + state + " refused");
            return html (res, 403, "Not invited", "<p>" + html_escape (email) + " is not on the invite list.</p>");
        }

        signin->status = GOOGLE_SIGNIN_T::STATUS_E::approved;
        // The code is made only on approval, so a refused sign-in has an empty code and
        // google_verify rejects it.
        signin->code = random_code();
        log ("google: sign-in " + state + " approved for " + email + ", code " + signin->code);

        // The code and state are URL-escaped for the link, then the whole link is HTML-escaped for
        // the attribute and the text.
        const auto deep_link = "sonvella://auth/google?code=" + url_escape (signin->code) + "&state=" + url_escape (state);
        html (res, 200, "Signed in",
              "<p>Signed in as " + html_escape (email) + ". You can return to Sonvella.</p>"
              "<p>Code: <code id=\"code\">" + html_escape (signin->code) + "</code></p>"
              "<p>Deep link: <a href=\"" + html_escape (deep_link) + "\">" + html_escape (deep_link) + "</a></p>");
    }

    void index_page (httplib::Response& res) const
    {
        std::string list;

        // The list follows command-line and file order, including duplicates, because it reads
        // options rather than the set.
        for (const auto& email : options.invites)
            list += "<li>" + html_escape (email) + "</li>";

        html (res, 200, "Sonvella development backend",
              "<p>Invited addresses:</p><ul>" + (list.empty() ? std::string ("<li>none</li>") : list) + "</ul>");
    }

    // ---- token check ----

    void verify_token (const httplib::Request& req, httplib::Response& res)
    {
        const auto token = req.get_param_value ("token");

        // An empty token is refused with 400 before the lock is taken.
        if (token.empty())
            return fail (res, 400, "missing_token", "No token given.");

        const std::lock_guard<std::mutex> hold (mutex);
        const auto found = tokens.find (token);

        // Expired tokens are refused but never removed from the map.
        if (found == tokens.end() || found->second.expires_at <= now_s())
        {
            log ("verify-token: token refused");
            return fail (res, 401, "invalid_token", "The token is unknown or has expired.");
        }

        log ("verify-token: token ok for " + found->second.email);
        reply (res, 200, JSON_OBJECT_T()
                             .flag ("valid", true)
                             .text ("email", found->second.email)
                             .text ("role", found->second.role)
                             .number ("expires_in", found->second.expires_at - now_s()));
    }

    // Lower-cased addresses from the options. The set is fixed after construction, so the lookups
    // under mutex only read it.
    const std::set<std::string> invites;
    std::mutex mutex;
    // Seeded once from random_device, and used only while mutex is held.
    std::mt19937_64 random;
    std::map<std::string, CHALLENGE_T> challenges;
    std::map<std::string, ACCESS_TOKEN_T> tokens;
    std::map<std::string, GOOGLE_SIGNIN_T> google_signins;
};
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse_options (argc, argv);

    if (! options)
    {
        // A parse failure and a help flag both print the usage and exit with status 2.
        print_usage();
        return 2;
    }

    DEV_BACKEND_T backend (*options);
    httplib::Server server;
    server.set_payload_max_length (MAX_BODY_BYTES);
    // cpp-httplib sets SO_REUSEPORT by default, which would let a second server share the port
    // and take part of its connections; one listener per port only.
    server.set_socket_options ([] (socket_t sock)
    {
        // Only SO_REUSEADDR is set, which lets the port be bound again right after a restart.
        int yes = 1;
        ::setsockopt (sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
    });
    backend.add_routes (server);
    server.set_logger ([] (const httplib::Request& req, const httplib::Response& res)
    {
        // Runs after each handled request with its final status. It logs the raw target, query
        // string included.
        log (req.method + " " + req.target + " -> " + std::to_string (res.status));
    });

    // Binding apart from listening lets a bind failure end the program with status 1 before the
    // invite and listening lines are logged.
    if (! server.bind_to_port (HOST, options->port))
    {
        std::cerr << "[dev_backend] cannot listen on " << HOST << ":" << options->port << std::endl;
        return 1;
    }

    std::string invited;

    for (const auto& email : options->invites)
        invited += (invited.empty() ? "" : ", ") + email;

    log ("invited: " + (invited.empty() ? std::string ("nobody (use --invite)") : invited));
    log ("listening on http://" + std::string (HOST) + ":" + std::to_string (options->port));
    // listen_after_bind blocks, serving requests until the server stops, and its result becomes
    // the exit status.
    return server.listen_after_bind() ? 0 : 1;
}
