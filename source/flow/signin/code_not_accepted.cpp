#include "flow/signin/code_not_accepted.h"

#include "base/log/file_log.h"
#include "base/text/shortened_text.h"
#include "flow/signin/google_signin.h"
#include "flow/view_states/view_state.h"
#include "platform/alerts/ok_alert.h"

namespace sonvella
{
namespace
{
juce::MessageBoxOptions alert (const juce::String& title, const juce::String& text)
{
    return ok_alert_options (juce::MessageBoxIconType::WarningIcon, title, text);
}

// A status the backend gives a code it will not take (a 4xx reply), as opposed to one that says
// nothing about the code: no reply (0), a server error, a redirect.
bool refuses_the_code (const AUTH_RESULT_T& result)
{
    return result.http_status >= 400 && result.http_status < 500;
}
} // namespace

juce::MessageBoxOptions code_not_accepted_options (CODE_NOT_ACCEPTED_E why, const AUTH_RESULT_T& result)
{
    if (why == VERIFY_REPLY_WITHOUT_TOKEN)
        return alert ("Sign in unavailable", "Sonvella servers accepted the code but sent no session. Try again in a minute.");

    if (why == SESSION_NOT_STORED)
        return alert ("Sign in unavailable", "Sonvella servers sent a session this computer cannot keep. Try again in a minute.");

    if (! refuses_the_code (result))
        return sign_in_unavailable_options (result.error, {});

    if (result.error == "invalid_code")
        return alert ("Code not accepted", "That is not the code we sent. Check the e-mail and enter the code again.");

    if (result.error == "invalid_challenge")
        return alert ("Code not accepted", "That code has expired. Press \"Resend code\" for a new one.");

    return alert ("Code not accepted", "The code was refused (" + shortened (result.error, MAX_ALERT_ERROR_CHARACTERS) + "). Press \"Resend code\" for a new one.");
}

void return_to_code_screen (APP_CONTEXT_T& context, CODE_NOT_ACCEPTED_E why, const AUTH_RESULT_T& result)
{
    // A sign-in that finished meanwhile by another way stands; this code no longer matters.
    if (context.signed_in.load())
        return;

    log_line ("[VIEW_SM] verify_code not accepted -> SIGN_IN_CODE");
    context.set_current_state (ONBOARDING_SIGN_IN_CODE);
    juce::AlertWindow::showAsync (code_not_accepted_options (why, result), nullptr);
}
} // namespace sonvella
