/*
 * Keeps the backend's sign-in state in three maps under one mutex: e-mail challenges keyed by
 * challenge token, Google sign-ins keyed by state, and access tokens keyed by token, each with an
 * expiry in epoch seconds. An e-mail sign-in runs request_code then verify_code; a Google sign-in
 * runs start_google, then decide_google once consent is answered, then poll_google or
 * exchange_google_code. Both paths end in issue_token, which also appends to the token file, and
 * check_token looks tokens up afterwards. Expired entries go lazily, when a call meets them or
 * when a map is counted against its bound.
 */
#include "signin_store.h"

#include "secure_random.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace dev_backend
{
namespace
{
constexpr size_t MAX_RATE_KEYS = 10000;

// Walks the whole map and erases each entry whose expiry, as read through expires_at, is at or
// before now; erase hands back the next iterator so the walk continues after a removal.
template <typename MAP, typename EXPIRES_AT>
void erase_expired (MAP& entries, long long now, EXPIRES_AT expires_at)
{
    for (auto entry = entries.begin(); entry != entries.end();)
        entry = expires_at (entry->second) <= now ? entries.erase (entry) : std::next (entry);
}
} // namespace

long long now_s()
{
    return std::chrono::duration_cast<std::chrono::seconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}

SIGNIN_STORE_T::SIGNIN_STORE_T (LIMITS_T limits_to_use, std::set<std::string> invited, std::string role_of_tokens,
                                TOKEN_FILE_T file)
    : limits (limits_to_use),
      invites (std::move (invited)),
      role (std::move (role_of_tokens)),
      token_file (std::move (file)),
      client_codes (limits.requests_per_client_per_minute, MAX_RATE_KEYS),
      email_codes (limits.challenges_per_email_per_minute, MAX_RATE_KEYS),
      client_google_starts (limits.requests_per_client_per_minute, MAX_RATE_KEYS)
{
    // load already leaves out tokens expired at start; the rewrite then keeps only what survives
    // loading and trimming.
    tokens = token_file.load (now_s());

    // A file with more tokens than the bound keeps those that last longest.
    while (tokens.size() > limits.max_tokens)
        tokens.erase (std::min_element (tokens.begin(), tokens.end(), [] (const auto& a, const auto& b) { return a.second.expires_at < b.second.expires_at; }));

    // Counts tokens after trimming, not lines in the file.
    loaded = tokens.size();
    token_file.rewrite (tokens);
}

// ---- e-mail sign-in ---------------------------------------------------------------------------

CODE_REQUEST_T SIGNIN_STORE_T::request_code (const std::string& email, const std::string& client)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto now = now_s();
    CODE_REQUEST_T result;

    // Checks run as client rate, invitation, capacity, then e-mail rate, so the e-mail's rate
    // limiter is consulted only once the other three pass.
    if (! client_codes.allow (client, now))
    {
        result.outcome = CODE_REQUEST_T::OUTCOME_E::client_rate_limited;
        return result;
    }

    if (invites.count (email) == 0)
    {
        result.outcome = CODE_REQUEST_T::OUTCOME_E::not_invited;
        return result;
    }

    // Purged just before the count, so the full check counts only live challenges.
    erase_expired (challenges, now, [] (const CHALLENGE_T& c) { return c.expires_at; });

    if (challenges.size() >= limits.max_challenges)
    {
        result.outcome = CODE_REQUEST_T::OUTCOME_E::full;
        return result;
    }

    if (! email_codes.allow (email, now))
    {
        result.outcome = CODE_REQUEST_T::OUTCOME_E::email_rate_limited;
        return result;
    }

    result.outcome = CODE_REQUEST_T::OUTCOME_E::issued;
    result.challenge_token = "ch_" + random_hex (16);
    result.code = random_code();
    challenges[result.challenge_token] = CHALLENGE_T { email, result.code, now + limits.pending_lifetime_s, 0 };
    return result;
}

CODE_CHECK_T SIGNIN_STORE_T::verify_code (const std::string& email, const std::string& code, const std::string& challenge_token)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto now = now_s();
    CODE_CHECK_T result;
    const auto found = challenges.find (challenge_token);

    // A token issued for another address, or one that has expired, answers the same as one never
    // issued, and is left in the map here.
    if (found == challenges.end() || found->second.email != email || found->second.expires_at <= now)
    {
        result.outcome = CODE_CHECK_T::OUTCOME_E::unknown_challenge;
        return result;
    }

    if (found->second.code != code)
    {
        result.outcome = CODE_CHECK_T::OUTCOME_E::wrong_code;
        // With max_guesses 5, the first wrong code leaves 4 and the fifth leaves 0 and erases the
        // challenge, so a sixth attempt gets unknown_challenge.
        result.guesses_left = std::max (0, limits.max_guesses - ++found->second.wrong_guesses);

        if (result.guesses_left == 0)
            challenges.erase (found);

        return result;
    }

    // The challenge is erased before the token is issued, so a code signs in only once.
    challenges.erase (found);
    result.outcome = CODE_CHECK_T::OUTCOME_E::signed_in;
    result.signed_in = issue_token (email, now);
    return result;
}

// ---- simulated Google sign-in -----------------------------------------------------------------

GOOGLE_START_T SIGNIN_STORE_T::start_google (const std::string& client)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto now = now_s();
    GOOGLE_START_T result;

    if (! client_google_starts.allow (client, now))
    {
        result.outcome = GOOGLE_START_T::OUTCOME_E::rate_limited;
        return result;
    }

    erase_expired (google_signins, now, [] (const GOOGLE_SIGNIN_T& s) { return s.expires_at; });

    if (google_signins.size() >= limits.max_google_signins)
    {
        result.outcome = GOOGLE_START_T::OUTCOME_E::full;
        return result;
    }

    result.outcome = GOOGLE_START_T::OUTCOME_E::started;
    result.state = "st_" + random_hex (16);
    // operator[] creates a default entry: status pending, with no e-mail, code or token yet.
    google_signins[result.state].expires_at = now + limits.pending_lifetime_s;
    return result;
}

// Returns a pointer into google_signins, usable only while the caller holds the lock and the entry
// stays in the map; an expired entry is erased on the way.
SIGNIN_STORE_T::GOOGLE_SIGNIN_T* SIGNIN_STORE_T::find_signin (const std::string& state, long long now)
{
    const auto found = google_signins.find (state);

    if (found == google_signins.end())
        return nullptr;

    if (found->second.expires_at <= now)
    {
        google_signins.erase (found);
        return nullptr;
    }

    return &found->second;
}

bool SIGNIN_STORE_T::google_pending (const std::string& state)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto* signin = find_signin (state, now_s());
    return signin != nullptr && signin->status == GOOGLE_SIGNIN_T::STATUS_E::pending;
}

GOOGLE_DECISION_T SIGNIN_STORE_T::decide_google (const std::string& state, const std::string& email)
{
    const std::lock_guard<std::mutex> hold (mutex);
    GOOGLE_DECISION_T result;
    auto* signin = find_signin (state, now_s());

    // Only a pending sign-in can be decided, and only once; a later decision, or an unknown or
    // expired state, returns outcome unknown.
    if (signin == nullptr || signin->status != GOOGLE_SIGNIN_T::STATUS_E::pending)
        return result;

    // The address is kept even on refusal, so poll_google can report who was refused.
    signin->email = email;

    if (invites.count (email) == 0)
    {
        signin->status = GOOGLE_SIGNIN_T::STATUS_E::refused;
        result.outcome = GOOGLE_DECISION_T::OUTCOME_E::refused;
        return result;
    }

    signin->status = GOOGLE_SIGNIN_T::STATUS_E::approved;
    signin->code = random_code();
    result.outcome = GOOGLE_DECISION_T::OUTCOME_E::approved;
    result.code = signin->code;
    return result;
}

GOOGLE_POLL_T SIGNIN_STORE_T::poll_google (const std::string& state)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto now = now_s();
    GOOGLE_POLL_T result;
    auto* signin = find_signin (state, now);

    if (signin == nullptr)
        return result;

    result.email = signin->email;

    switch (signin->status)
    {
        case GOOGLE_SIGNIN_T::STATUS_E::pending:
            result.outcome = GOOGLE_POLL_T::OUTCOME_E::pending;
            return result;

        case GOOGLE_SIGNIN_T::STATUS_E::refused:
            result.outcome = GOOGLE_POLL_T::OUTCOME_E::refused;
            return result;

        case GOOGLE_SIGNIN_T::STATUS_E::approved:
            break;
    }

    // Polled again after it finished, the sign-in answers with the token it issued.
    const auto issued = tokens.find (signin->token);

    // signin->token is empty until the first approved poll, so that poll issues a token; later
    // polls reuse it while it remains in the map and issue a new one once it has expired or been
    // evicted.
    if (issued != tokens.end() && issued->second.expires_at > now)
    {
        result.signed_in = SIGNED_IN_T { issued->first, issued->second };
    }
    else
    {
        result.signed_in = issue_token (signin->email, now);
        signin->token = result.signed_in.token;
    }

    result.outcome = GOOGLE_POLL_T::OUTCOME_E::signed_in;
    return result;
}

bool SIGNIN_STORE_T::exchange_google_code (const std::string& state, const std::string& code, SIGNED_IN_T& signed_in)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto now = now_s();
    auto* signin = find_signin (state, now);

    if (signin == nullptr)
        return false;

    // A sign-in not yet approved, a code already used or a wrong code all count as a guess; at
    // max_guesses the sign-in is erased by state and the pointer is no longer used.
    if (signin->status != GOOGLE_SIGNIN_T::STATUS_E::approved || signin->code_used || code != signin->code)
    {
        if (++signin->wrong_guesses >= limits.max_guesses)
            google_signins.erase (state);

        return false;
    }

    // Marked used before issuing, so the same code cannot be exchanged a second time.
    signin->code_used = true;
    signed_in = issue_token (signin->email, now);
    return true;
}

// ---- access tokens ----------------------------------------------------------------------------

SIGNED_IN_T SIGNIN_STORE_T::issue_token (const std::string& email, long long now)
{
    // Runs under the caller's lock. Expired tokens are purged only when the map is at its bound;
    // if it is still full, the token nearest its expiry is evicted one at a time until one slot is
    // free, e.g. 10000 live tokens with max_tokens 10000 lose exactly one.
    if (tokens.size() >= limits.max_tokens)
        erase_expired (tokens, now, [] (const ACCESS_TOKEN_T& t) { return t.expires_at; });

    while (! tokens.empty() && tokens.size() >= limits.max_tokens)
        tokens.erase (std::min_element (tokens.begin(), tokens.end(), [] (const auto& a, const auto& b) { return a.second.expires_at < b.second.expires_at; }));

    SIGNED_IN_T signed_in { "dev_" + random_hex (24), ACCESS_TOKEN_T { email, role, now + limits.token_lifetime_s } };
    tokens[signed_in.token] = signed_in.issued;
    // Evicted tokens are not removed from the file; the next start's load, trim and rewrite
    // decides which lines stay.
    token_file.append (signed_in.token, signed_in.issued);
    return signed_in;
}

bool SIGNIN_STORE_T::check_token (const std::string& token, ACCESS_TOKEN_T& issued)
{
    const std::lock_guard<std::mutex> hold (mutex);
    const auto found = tokens.find (token);

    if (found == tokens.end())
        return false;

    // An expired token is erased on lookup; unknown and expired tokens both return false and leave
    // issued untouched.
    if (found->second.expires_at <= now_s())
    {
        tokens.erase (found);
        return false;
    }

    issued = found->second;
    return true;
}
} // namespace dev_backend
