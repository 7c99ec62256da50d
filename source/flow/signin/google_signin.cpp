#include "flow/signin/google_signin.h"

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_session.h"
#include "base/app_constants.h"
#include "base/files/process_lock.h"
#include "base/log/file_log.h"
#include "base/text/deep_link.h"
#include "base/text/shortened_text.h"
#include "base/text/strict_text.h"
#include "base/threads/while_alive.h"
#include "flow/app_context.h"
#include "flow/signin/email_signin.h"
#include "flow/signin/google_signin_states.h"
#include "flow/signin/sign_in.h"
#include "flow/view_states/view_state.h"
#include "platform/alerts/ok_alert.h"
#include "platform/browser/external_url.h"

namespace sonvella
{
namespace
{
void end_signin()
{
    google_signin_in_flight = false;
}

// Runs `step` with the context after the poll delay, on the message thread. When the context
// is gone by then, the sign-in ends instead.
template <typename STEP_T>
void after_poll_delay (APP_CONTEXT_T& context, STEP_T step)
{
    juce::Timer::callAfterDelay (context.backend.google_poll_delay_ms,
                                 while_alive (
                                     context, [step] (APP_CONTEXT_T& alive) { step (&alive); }, end_signin));
}

// Why a link whose state could not be taken is not honoured, as the log says it.
juce::String why_not_honoured (TAKE_STATE_E taken)
{
    switch (taken)
    {
        case STATES_FILE_BUSY:
            return "sign-in states file busy for over " + juce::String (MESSAGE_THREAD_LOCK_WAIT_MS) + " ms; link not honoured";
        case STATES_FILE_UNREADABLE: return "sign-in states file could not be read; link not honoured";
        case STATES_FILE_UNWRITABLE: return "sign-in states file could not be written; link not honoured";
        case NO_STATES_FILE: return "no home folder for the sign-in states file; link not honoured";
        case STATE_UNKNOWN:
        case STATE_TAKEN:
            break;
    }

    return "sign-in not started by this program; ignoring";
}

// Binds a poll-chain reply handler to the context; a reply for a context that is gone ends
// the sign-in without touching anything else.
template <typename HANDLER_T>
AUTH_CALLBACK bound_to_context (APP_CONTEXT_T& context, HANDLER_T handler)
{
    return while_alive (
        context,
        [handler] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result) { handler (&alive, result); },
        end_signin);
}
} // namespace

juce::String google_poll_redirect_uri()
{
    return juce::String (API_BASE_URL) + "/launch/auth/google/callback";
}

int32_t on_google_signin (int32_t, APP_CONTEXT_T* context)
{
    if (google_signin_in_flight.exchange (true))
    {
        log_line ("[VIEW_SM] google_signin: already in-flight; ignoring");
        return KEEP_NEXT_STATE;
    }

    log_line ("[VIEW_SM] google_signin -> requesting auth URL (poll mode)");

    if (context == nullptr)
    {
        google_signin_in_flight = false;
        return KEEP_NEXT_STATE;
    }

    context->backend.api.google_url (google_poll_redirect_uri(), bound_to_context (*context, [] (APP_CONTEXT_T* alive, const AUTH_RESULT_T& result) {
                                         on_google_url_reply (alive, result);
                                     }));
    return KEEP_NEXT_STATE;
}

void on_google_url_reply (APP_CONTEXT_T* context, const AUTH_RESULT_T& result)
{
    if (! result.ok)
    {
        log_line ("[auth] google_url failed: " + result.error);
        google_signin_in_flight = false;
        juce::MessageManager::callAsync ([error = result.error, message = result.message] {
            show_sign_in_unavailable (error, message);
        });
        return;
    }

    const auto auth_url = reply_text (result, "auth_url");
    const auto oauth_state = reply_text (result, "state");

    if (auth_url.isEmpty() || oauth_state.isEmpty())
    {
        log_line ("[auth] google_url response missing auth_url or state");
        google_signin_in_flight = false;
        return;
    }

    log_line ("[auth] opening Google OAuth URL in default browser");

    // A link that finishes this sign-in may reach another process of the program: it finds the
    // state here.
    remember_google_signin_state (oauth_state);

    // The address comes from the backend: it is opened only as a plain https address (or http to
    // a loopback development backend), and never through a shell. Polling goes on either way.
    const auto openable = open_external_url (auth_url, [] (const juce::String& reason) {
        log_line ("[auth] could not start the browser for the Google page: " + reason);
    });

    if (! openable)
        log_line ("[auth] auth_url is not an https address; not opened");

    if (context == nullptr)
    {
        google_signin_in_flight = false;
        return;
    }

    after_poll_delay (*context, [oauth_state] (APP_CONTEXT_T* alive) { google_poll_step (oauth_state, alive, 0); });
}

juce::MessageBoxOptions sign_in_unavailable_options (const juce::String& error, const juce::String& message)
{
    const auto text = message.isNotEmpty()
        ? shortened (message, MAX_ALERT_MESSAGE_CHARACTERS)
        : "Couldn't reach Sonvella servers (" + shortened (error, MAX_ALERT_ERROR_CHARACTERS)
            + "). Check your network and try again in a minute.";

    return ok_alert_options (juce::MessageBoxIconType::WarningIcon, "Sign in unavailable", text);
}

void show_sign_in_unavailable (const juce::String& error, const juce::String& message)
{
    juce::AlertWindow::showAsync (sign_in_unavailable_options (error, message), nullptr);
}

void google_poll_step (const juce::String& oauth_state, APP_CONTEXT_T* context, int32_t poll_number)
{
    if (context == nullptr)
    {
        google_signin_in_flight = false;
        return;
    }

    // The sign-in ended while the step waited: a session was stored meanwhile.
    if (! google_signin_in_flight.load())
        return;

    context->backend.api.google_poll (oauth_state, bound_to_context (*context, [oauth_state, poll_number] (APP_CONTEXT_T* alive, const AUTH_RESULT_T& result) {
                                          on_google_poll_reply (oauth_state, alive, poll_number, result);
                                      }));
}

void on_google_poll_reply (const juce::String& oauth_state, APP_CONTEXT_T* context, int32_t poll_number, const AUTH_RESULT_T& result)
{
    if (! google_signin_in_flight.load())
        return;

    if (result.http_status == 202)
    {
        schedule_google_poll (oauth_state, context, poll_number + 1);
        return;
    }

    if (result.ok)
    {
        const auto token = reply_text (result, "token");

        if (token.isEmpty())
        {
            log_line ("[oauth] poll body missing token");
        }
        else if (context != nullptr)
        {
            const auto role = reply_text (result, "role");
            const auto email = reply_text (result, "email");
            if (complete_sign_in (*context, email, role, token))
                log_line ("[oauth] signed in as " + email + " (role=" + role + ")");
        }
    }
    else
    {
        log_line ("[oauth] poll failed: " + result.error + " (http " + juce::String (result.http_status) + ")");
    }

    google_signin_in_flight = false;
}

void schedule_google_poll (const juce::String& oauth_state, APP_CONTEXT_T* context, int32_t poll_number)
{
    if (context == nullptr)
    {
        google_signin_in_flight = false;
        return;
    }

    if (poll_number < GOOGLE_POLL_LIMIT)
    {
        after_poll_delay (*context, [oauth_state, poll_number] (APP_CONTEXT_T* alive) { google_poll_step (oauth_state, alive, poll_number); });
        return;
    }

    // "\xe2\x80\x94" is an em dash in UTF-8.
    log_line (juce::String::fromUTF8 ("[oauth] poll timeout (5 min) \xe2\x80\x94 giving up"));
    google_signin_in_flight = false;
}

void handle_deep_link (APP_CONTEXT_T* context, const juce::String& url)
{
    // The authorisation code is a credential: the log never shows it.
    log_line ("[url_scheme] received: " + redact_deep_link (url));

    // A link that is not UTF-8 text cannot be read reliably; it is logged above without its text.
    if (! is_strict_text (url))
        return;

    if (! url.startsWith (GOOGLE_DEEP_LINK_PREFIX) || context == nullptr)
        return;

    const auto query = parse_query (url);
    const auto& code = query["code"];
    const auto& oauth_state = query["state"];

    if (code.isEmpty() || oauth_state.isEmpty())
    {
        log_line ("[oauth-cb] missing code/state in: " + redact_deep_link (url));
        return;
    }

    // Only a sign-in this program started may sign it in; a link made from somebody else's
    // sign-in would otherwise sign the user in to that other account.
    if (const auto taken = take_google_signin_state (oauth_state); taken != STATE_TAKEN)
    {
        log_line ("[oauth-cb] " + why_not_honoured (taken) + ": " + redact_deep_link (url));
        return;
    }

    context->backend.api.google_verify (code, oauth_state, GOOGLE_DEEP_LINK_PREFIX, while_alive (*context, [] (APP_CONTEXT_T& alive, const AUTH_RESULT_T& result) {
                                            on_google_verify_reply (alive, result);
                                        }));
}

void on_google_verify_reply (APP_CONTEXT_T& context, const AUTH_RESULT_T& result)
{
    if (! result.ok)
    {
        log_line ("[oauth-cb] google_verify failed: " + result.error);
        return;
    }

    const auto token = reply_text (result, "token");

    if (token.isEmpty())
    {
        log_line ("[oauth-cb] response missing token");
        return;
    }

    const auto role = reply_text (result, "role");
    const auto email = reply_text (result, "email");
    if (complete_sign_in (context, email, role, token))
        log_line ("[oauth-cb] signed in as " + email + " (role=" + role + ")");
}
} // namespace sonvella
