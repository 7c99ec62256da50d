/*
 * Builds the HTML pages shown in a browser, plus the percent-encoding used for links. Each public
 * page function passes a title and body to page(), which escapes the title and inserts the body as
 * given. Every caller-supplied value (state, reason, address, code, deep link) is run through
 * html_escaped before it is placed in markup, while each page's fixed markup goes in unchanged.
 */
#include "pages.h"

#include <cctype>

namespace dev_backend::pages
{
namespace
{
// Replaces the five characters special in HTML text and in quoted attributes with entities, so a
// value is safe in element content or in a single- or double-quoted attribute. For example, a"b<c
// becomes a&quot;b&lt;c. All other bytes, including UTF-8 sequences, pass through unchanged.
std::string html_escaped (const std::string& text)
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

// The body is inserted unescaped, so each caller escapes the values it puts into it.
std::string page (const std::string& title, const std::string& body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + html_escaped (title)
        + "</title><style>body{font:16px sans-serif;margin:3em auto;max-width:40em}"
          "code{background:#eee;padding:2px 4px}</style></head><body><h1>"
        + html_escaped (title) + "</h1>" + body + "</body></html>";
}
} // namespace

// Percent-encodes every byte except letters, digits and -_.~ with upper-case hex, so a space
// becomes %20 and byte 0xC3 becomes %C3. The cast to unsigned char keeps bytes above 0x7F valid
// both for isalnum and for the nibble shifts.
std::string url_escaped (const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;

    for (const auto c : text)
    {
        const auto byte = static_cast<unsigned char> (c);

        if (std::isalnum (byte) || c == '-' || c == '_' || c == '.' || c == '~')
        {
            out += c;
        }
        else
        {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }

    return out;
}

std::string front()
{
    return page ("Sonvella development backend",
                 "<p>This server stands in for Sonvella's sign-in service on this computer. "
                 "Its console shows the sign-in codes it sends.</p>");
}

// The state is escaped into the hidden field's value, so the GET form sends it back to
// /dev/google/approve together with the entered address.
std::string consent (const std::string& state)
{
    return page ("Sonvella development sign-in",
                 "<p>This page stands in for Google sign-in.</p>"
                 "<form action=\"/dev/google/approve\" method=\"get\">"
                 "<input type=\"hidden\" name=\"state\" value=\""
                     + html_escaped (state) + "\">"
                                              "<label>E-mail <input name=\"email\" type=\"email\" required></label> "
                                              "<button type=\"submit\">Approve</button></form>");
}

std::string unknown_signin (const std::string& reason)
{
    return page ("Unknown sign-in", "<p>" + html_escaped (reason) + "</p>");
}

std::string invalid_email()
{
    return page ("Not an e-mail address", "<p>Go back, enter a valid e-mail address and approve again.</p>");
}

std::string not_invited (const std::string& email)
{
    return page ("Not invited", "<p>" + html_escaped (email) + " is not on the invite list.</p>");
}

std::string signed_in (const std::string& email, const std::string& code, const std::string& deep_link)
{
    return page ("Signed in",
                 "<p>Signed in as " + html_escaped (email) + ". You can return to Sonvella.</p>"
                                                             "<p>Code: <code id=\"code\">"
                     + html_escaped (code) + "</code></p>"
                                             "<p>Deep link: <a href=\""
                     + html_escaped (deep_link) + "\">" + html_escaped (deep_link) + "</a></p>");
}
} // namespace dev_backend::pages
