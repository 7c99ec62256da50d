// The HTML pages the backend shows in a browser: its front page and the pages that stand in for
// Google's consent screen (choose an address and approve, then the outcome with the sign-in code
// and the sonvella:// link). Every value is escaped for HTML.
#pragma once

#include <string>

namespace dev_backend::pages
{
std::string url_escaped (const std::string& text);

std::string front();
std::string consent (const std::string& state);
std::string unknown_signin (const std::string& reason);
std::string invalid_email();
std::string not_invited (const std::string& email);
std::string signed_in (const std::string& email, const std::string& code, const std::string& deep_link);
} // namespace dev_backend::pages
