/*
 * Implements the e-mail code sign-in: on_send_code reads the trimmed email input and asks the
 * backend for a code, whose ok reply stores the challenge token and address in the context and
 * moves to the code screen; on_resend_code asks again for the stored address and replaces the
 * token; on_verify_code sends the six-digit code with both. Each reply handler is bound with
 * while_alive, so it runs only while the context exists. Shared fields are read and written under
 * context.lock.
 */
#include "flow/signin/email_signin.h"

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_session.h"
#include "base/log/file_log.h"
#include "base/threads/while_alive.h"
#include "flow/app_context.h"
#include "flow/signin/code_not_accepted.h"
#include "flow/signin/sign_in.h"
#include "flow/view_states/view_state.h"

namespace sonvella
{
namespace
{
// The latest text of a text input, trimmed; empty when it never reported one.
juce::String trimmed_input (APP_CONTEXT_T& context, const char* control_name)
{
    // The map is guarded by context.lock, so the lookup and the trimmed copy both happen under it.
    const juce::ScopedLock hold (context.lock);
    const auto found = context.text_inputs.find (control_name);
    return found == context.text_inputs.end() ? juce::String() : found->second.trim();
}

bool is_six_digit_code (const juce::String& code)
{
    // length counts characters, so "12345" and "12a456" both fail; spaces were trimmed already.
    return code.length() == 6 && code.containsOnly ("0123456789");
}

// "\xe2\x80\x94" is an em dash in UTF-8.
juce::String with_dash (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}
} // namespace

int32_t on_send_code (int32_t, APP_CONTEXT_T* context)
{
    const auto email = context != nullptr ? trimmed_input (*context, "email") : juce::String();

    // A null context yields an empty email and so takes the blocked path; the address check is
    // only non-empty with an '@'.
    if (context != nullptr && email.isNotEmpty() && email.containsChar ('@'))
    {
        log_line ("[VIEW_SM] send_code -> request_code for " + email);
        // The email is captured by value so the reply stores the address the code was requested
        // for, even if the input changes meanwhile.
        context->backend.api.request_code (email, while_alive (*context, [email] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result) {
                                               on_request_code_reply (alive, email, result);
                                           }));
        // The view moves to the code screen only when on_request_code_reply gets an ok reply.
        return KEEP_NEXT_STATE;
    }

    log_line (with_dash ("[VIEW_SM] send_code blocked \xe2\x80\x94 invalid email"));
    return ONBOARDING_SIGN_IN_EMAIL;
}

void on_request_code_reply (APP_CONTEXT_T& context, const juce::String& email, const AUTH_RESULT_T& result)
{
    if (result.ok)
    {
        {
            // Token and address are stored together under one lock so on_verify_code copies a
            // matching pair.
            const juce::ScopedLock hold (context.lock);
            context.challenge_token = reply_text (result, "challenge_token");
            context.user_email = email;
        }

        log_line ("[auth] challenge_token issued; advancing to SIGN_IN_CODE");
        context.set_current_state (ONBOARDING_SIGN_IN_CODE);
    }
    else if (result.http_status == 403 || result.error == "not_invited")
    {
        log_line ("[auth] " + email + " not invited -> NOT_INVITED");
        context.set_current_state (ONBOARDING_NOT_INVITED);
    }
    else
    {
        log_line ("[auth] request_code failed: " + result.error + " (http " + juce::String (result.http_status) + ")");
    }
}

int32_t on_resend_code (int32_t, APP_CONTEXT_T* context)
{
    juce::String email;

    if (context != nullptr)
    {
        const juce::ScopedLock hold (context->lock);
        email = context->user_email;
    }

    if (context != nullptr && email.isNotEmpty())
    {
        log_line ("[VIEW_SM] resend_code -> request_code for " + email);
        // The resend reply only replaces the token, so no email is captured.
        context->backend.api.request_code (email, while_alive (*context, [] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result) {
                                               on_resend_reply (alive, result);
                                           }));
        return KEEP_NEXT_STATE;
    }

    log_line (with_dash ("[VIEW_SM] resend_code blocked \xe2\x80\x94 no email in context"));
    return ONBOARDING_SIGN_IN_EMAIL;
}

void on_resend_reply (APP_CONTEXT_T& context, const AUTH_RESULT_T& result)
{
    if (result.ok)
    {
        const juce::ScopedLock hold (context.lock);
        context.challenge_token = reply_text (result, "challenge_token");
        log_line (with_dash ("[auth] resend ok \xe2\x80\x94 new challenge_token stored"));
        return;
    }

    log_line ("[auth] resend failed: " + result.error);
}

int32_t on_verify_code (int32_t, APP_CONTEXT_T* context)
{
    juce::String code, email, challenge_token;

    if (context != nullptr)
    {
        // The code is read through trimmed_input, then email and token are copied under one hold
        // so they match.
        code = trimmed_input (*context, "code");
        const juce::ScopedLock hold (context->lock);
        email = context->user_email;
        challenge_token = context->challenge_token;
    }

    // The code is checked before the context: with a null context the code is empty and the view
    // stays on the code screen.
    if (! is_six_digit_code (code))
    {
        log_line (with_dash ("[VIEW_SM] verify_code blocked \xe2\x80\x94 code must be 6 digits"));
        return ONBOARDING_SIGN_IN_CODE;
    }

    // An empty email or token means no ok request_code reply stored them, so the user goes back to
    // the email screen.
    if (context != nullptr && email.isNotEmpty() && challenge_token.isNotEmpty())
    {
        log_line ("[VIEW_SM] verify_code -> POST /verify-code");
        context->backend.api.verify_code (email, code, challenge_token, while_alive (*context, [email] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result) {
                                              on_verify_code_reply (alive, email, result);
                                          }));
        return KEEP_NEXT_STATE;
    }

    log_line (with_dash ("[VIEW_SM] verify_code blocked \xe2\x80\x94 missing email/challenge"));
    return ONBOARDING_SIGN_IN_EMAIL;
}

// Verify moved the view to MAIN_VIEW before the reply; a reply that signs nobody in takes the
// user back to the code screen and says why.
void on_verify_code_reply (APP_CONTEXT_T& context, const juce::String& email, const AUTH_RESULT_T& result)
{
    if (! result.ok)
    {
        log_line ("[auth] verify_code failed: " + result.error);
        return_to_code_screen (context, VERIFY_REPLY_FAILED, result);
        return;
    }

    const auto token = reply_text (result, "token");
    const auto role = reply_text (result, "role");

    if (token.isEmpty())
    {
        log_line ("[auth] verify_code response missing token");
        return_to_code_screen (context, VERIFY_REPLY_WITHOUT_TOKEN, result);
        return;
    }

    // A false complete_sign_in means the session could not be stored; role is not checked and may
    // be empty.
    if (complete_sign_in (context, email, role, token))
        log_line ("[auth] signed in as " + email + " role=" + role + " -> MAIN_VIEW");
    else
        return_to_code_screen (context, SESSION_NOT_STORED, result);
}
} // namespace sonvella
