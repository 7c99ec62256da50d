#include "flow/view_states/view_trigger.h"

#include <algorithm>
#include <array>

namespace sonvella
{
namespace
{
// Indexed by the trigger's value.
constexpr std::array<const char*, VIEW_TRIGGER_COUNT> VIEW_TRIGGER_NAMES {
    "accept_privacy_toggle_click",
    "accept_terms_toggle_click",
    "arranger_button_click",
    "back_button_click",
    "back_to_welcome_button_click",
    "bpm_numberbox_click",
    "code_text_input_click",
    "continue_to_signin_button_click",
    "email_text_input_click",
    "fix_bpm_toggle_click",
    "fix_timesig_toggle_click",
    "get_started_button_click",
    "google_signin_button_click",
    "join_waitlist_button_click",
    "metronome_toggle_click",
    "midi_analyzer_button_click",
    "midianalyzerfull_mvp_click",
    "mixer_button_click",
    "mixer_mvp_click",
    "open_privacy_link_button_click",
    "open_terms_link_button_click",
    "play_button_click",
    "record_button_click",
    "recordings_button_click",
    "resend_code_button_click",
    "send_code_button_click",
    "stop_button_click",
    "time_signature_dropdown_click",
    "transport_mvp_click",
    "verify_code_button_click",
    "window_mvp_click",
};
} // namespace

juce::String trigger_name (int32_t trigger)
{
    if (trigger < 0 || trigger >= VIEW_TRIGGER_COUNT)
        return "unknown";

    return VIEW_TRIGGER_NAMES[static_cast<size_t> (trigger)];
}

std::optional<VIEW_TRIGGER_E> trigger_from_name (const juce::String& name)
{
    const auto found = std::find_if (VIEW_TRIGGER_NAMES.begin(),
                                     VIEW_TRIGGER_NAMES.end(),
                                     [&name] (const char* candidate) { return name == candidate; });

    if (found == VIEW_TRIGGER_NAMES.end())
        return std::nullopt;

    return static_cast<VIEW_TRIGGER_E> (std::distance (VIEW_TRIGGER_NAMES.begin(), found));
}
} // namespace sonvella
