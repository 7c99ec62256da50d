// The HTTP routes of the development backend: the six sign-in calls of the program, read and
// answered in JSON, and the pages that stand in for Google's consent screen. A route chosen to
// fail (FAILURES_T) shows its failure before doing anything else.
#pragma once

#include "console.h"
#include "failures.h"
#include "signin_store.h"

#include <httplib.h>

#include <string>

namespace dev_backend
{
class ROUTES_T
{
public:
    ROUTES_T (SIGNIN_STORE_T& store, CONSOLE_T& console, FAILURES_T& failures, std::string base_url);

    void add_to (httplib::Server& server);

private:
    using HANDLER_T = void (ROUTES_T::*) (const httplib::Request&, httplib::Response&);

    void add (httplib::Server& server, const std::string& method, const std::string& path, HANDLER_T handler);
    bool answered_by_failure (const std::string& path, const httplib::Request& req, httplib::Response& res);

    void request_code (const httplib::Request& req, httplib::Response& res);
    void verify_code (const httplib::Request& req, httplib::Response& res);
    void google_url (const httplib::Request& req, httplib::Response& res);
    void google_poll (const httplib::Request& req, httplib::Response& res);
    void google_verify (const httplib::Request& req, httplib::Response& res);
    void verify_token (const httplib::Request& req, httplib::Response& res);
    void google_consent_page (const httplib::Request& req, httplib::Response& res);
    void google_approve_page (const httplib::Request& req, httplib::Response& res);
    void front_page (const httplib::Request& req, httplib::Response& res);

    SIGNIN_STORE_T& store;
    CONSOLE_T& console;
    FAILURES_T& failures;
    const std::string base_url;
};
} // namespace dev_backend
