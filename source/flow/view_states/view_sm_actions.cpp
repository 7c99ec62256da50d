/*
 * Implements the state machine's actions. Each takes a trigger and the application context and
 * returns either a state to enter or KEEP_NEXT_STATE, which leaves the transition table's next
 * state in place. The agreement toggles flip atomic flags in the context, and on_continue later
 * reads those flags, so continue passes only after both toggles have left their flag true. The
 * link actions only open website pages.
 */
#include "flow/view_states/view_sm_actions.h"

#include "base/log/file_log.h"
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "flow/view_states/view_trigger.h"
#include "platform/browser/website.h"

namespace sonvella
{
namespace
{
juce::String bool_text (bool value)
{
    return value ? "true" : "false";
}

// Flips the flag (only the message thread writes it) and returns its new value.
bool invert (std::atomic<bool>& flag)
{
    const auto now = ! flag.load();
    flag.store (now);
    return now;
}
} // namespace

// Unlike the other actions, this one chooses nothing: it logs the trigger's name and leaves the
// next state to the table.
int32_t on_other_trigger (int32_t trigger, APP_CONTEXT_T*)
{
    log_line ("[VIEW_SM] trigger=" + trigger_name (trigger));
    return KEEP_NEXT_STATE;
}

int32_t on_accept_privacy (int32_t, APP_CONTEXT_T* context)
{
    // Each click flips the flag, so a second click withdraws the agreement. The log shows the new
    // value, for example false and then true over two clicks.
    log_line ("[VIEW_SM] agreed_to_privacy=" + bool_text (invert (context->agreed_to_privacy)));
    return KEEP_NEXT_STATE;
}

int32_t on_accept_terms (int32_t, APP_CONTEXT_T* context)
{
    log_line ("[VIEW_SM] agreed_to_terms=" + bool_text (invert (context->agreed_to_terms)));
    return KEEP_NEXT_STATE;
}

int32_t on_back_to_welcome (int32_t, APP_CONTEXT_T*)
{
    log_line ("[VIEW_SM] back_to_welcome");
    return ONBOARDING_WELCOME;
}

int32_t on_continue (int32_t, APP_CONTEXT_T* context)
{
    // Both flags are read when continue is clicked: with privacy true and terms false, the user
    // stays on ONBOARDING_AGREEMENTS.
    if (context->agreed_to_privacy.load() && context->agreed_to_terms.load())
    {
        log_line ("[VIEW_SM] continue -> ONBOARDING_SIGN_IN_EMAIL");
        return ONBOARDING_SIGN_IN_EMAIL;
    }

    // "\xe2\x80\x94" is an em dash in UTF-8.
    log_line (juce::String::fromUTF8 ("[VIEW_SM] continue blocked \xe2\x80\x94 privacy + terms required"));
    return ONBOARDING_AGREEMENTS;
}

int32_t on_get_started (int32_t, APP_CONTEXT_T*)
{
    log_line ("[VIEW_SM] get_started -> ONBOARDING_AGREEMENTS");
    return ONBOARDING_AGREEMENTS;
}

int32_t on_join_waitlist (int32_t, APP_CONTEXT_T*)
{
    log_line ("[VIEW_SM] join_waitlist -> opening " + website_host_name());
    // An empty path opens the website's root page.
    open_website_page ({});
    return KEEP_NEXT_STATE;
}

int32_t on_open_privacy_link (int32_t, APP_CONTEXT_T*)
{
    open_website_page ("/privacy");
    return KEEP_NEXT_STATE;
}

int32_t on_open_terms_link (int32_t, APP_CONTEXT_T*)
{
    // The terms link opens the support page, not a page of its own.
    open_website_page ("/support");
    return KEEP_NEXT_STATE;
}
} // namespace sonvella
