// What the development backend remembers between requests: pending e-mail challenges, pending
// Google sign-ins and issued access tokens. Every kind expires and is bounded in number; a code
// takes a bounded number of guesses, and an e-mail address or a client (the local account it runs
// as, see client_account.h) may ask for only so many challenges a minute. Codes, challenge tokens,
// states and access tokens are secure random values.
// Thread-safe: each call holds the store's lock.
#pragma once

#include "rate_limit.h"
#include "token_file.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace dev_backend
{
struct LIMITS_T
{
    long long pending_lifetime_s = 600; // challenges and Google sign-ins
    long long token_lifetime_s = 24 * 3600;
    size_t max_challenges = 1000;
    size_t max_google_signins = 1000;
    size_t max_tokens = 10000; // beyond it the token nearest its end goes
    int max_guesses = 5; // wrong codes before a challenge is dropped
    size_t challenges_per_email_per_minute = 3;
    size_t requests_per_client_per_minute = 30; // code requests and Google starts, each
};

// A token just issued, with what it was issued for.
struct SIGNED_IN_T
{
    std::string token;
    ACCESS_TOKEN_T issued;
};

struct CODE_REQUEST_T
{
    enum class OUTCOME_E
    {
        issued,
        not_invited,
        client_rate_limited,
        email_rate_limited,
        full
    };

    OUTCOME_E outcome = OUTCOME_E::full;
    std::string challenge_token;
    std::string code;
};

struct CODE_CHECK_T
{
    enum class OUTCOME_E
    {
        signed_in,
        unknown_challenge,
        wrong_code
    };

    OUTCOME_E outcome = OUTCOME_E::unknown_challenge;
    int guesses_left = 0;
    SIGNED_IN_T signed_in;
};

struct GOOGLE_START_T
{
    enum class OUTCOME_E
    {
        started,
        rate_limited,
        full
    };

    OUTCOME_E outcome = OUTCOME_E::full;
    std::string state;
};

struct GOOGLE_POLL_T
{
    enum class OUTCOME_E
    {
        unknown,
        pending,
        refused,
        signed_in
    };

    OUTCOME_E outcome = OUTCOME_E::unknown;
    std::string email;
    SIGNED_IN_T signed_in;
};

struct GOOGLE_DECISION_T
{
    enum class OUTCOME_E
    {
        unknown,
        refused,
        approved
    };

    OUTCOME_E outcome = OUTCOME_E::unknown;
    std::string code;
};

class SIGNIN_STORE_T
{
public:
    SIGNIN_STORE_T (LIMITS_T limits, std::set<std::string> invites, std::string role, TOKEN_FILE_T token_file);

    const LIMITS_T limits;

    // Number of tokens read from the token file at start.
    size_t tokens_loaded() const { return loaded; }

    CODE_REQUEST_T request_code (const std::string& email, const std::string& client);
    CODE_CHECK_T verify_code (const std::string& email, const std::string& code, const std::string& challenge_token);

    GOOGLE_START_T start_google (const std::string& client);
    bool google_pending (const std::string& state);
    GOOGLE_DECISION_T decide_google (const std::string& state, const std::string& email);
    GOOGLE_POLL_T poll_google (const std::string& state);
    // Exchanges the code of an approved sign-in for a token, once; wrong codes count as guesses.
    bool exchange_google_code (const std::string& state, const std::string& code, SIGNED_IN_T& signed_in);

    bool check_token (const std::string& token, ACCESS_TOKEN_T& issued);

private:
    struct CHALLENGE_T
    {
        std::string email;
        std::string code;
        long long expires_at = 0;
        int wrong_guesses = 0;
    };

    struct GOOGLE_SIGNIN_T
    {
        enum class STATUS_E
        {
            pending,
            approved,
            refused
        };

        STATUS_E status = STATUS_E::pending;
        std::string email;
        std::string code;
        bool code_used = false;
        int wrong_guesses = 0;
        std::string token;
        long long expires_at = 0;
    };

    SIGNED_IN_T issue_token (const std::string& email, long long now_s);
    GOOGLE_SIGNIN_T* find_signin (const std::string& state, long long now_s);

    const std::set<std::string> invites;
    const std::string role;
    const TOKEN_FILE_T token_file;
    std::mutex mutex;
    std::map<std::string, CHALLENGE_T> challenges;
    std::map<std::string, GOOGLE_SIGNIN_T> google_signins;
    std::map<std::string, ACCESS_TOKEN_T> tokens;
    RATE_LIMIT_T client_codes;
    RATE_LIMIT_T email_codes;
    RATE_LIMIT_T client_google_starts;
    size_t loaded = 0;
};

// Seconds since the epoch.
long long now_s();
} // namespace dev_backend
