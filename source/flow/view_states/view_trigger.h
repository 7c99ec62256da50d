// The trigger names that interactive design nodes carry, in byte-wise alphabetical order, and
// the conversions between a trigger's index and its name.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace sonvella
{
// The enumerators are the trigger names themselves; their values are the column of the
// transition table.
enum VIEW_TRIGGER_E : int32_t
{
    accept_privacy_toggle_click = 0,
    accept_terms_toggle_click = 1,
    arranger_button_click = 2,
    back_button_click = 3,
    back_to_welcome_button_click = 4,
    bpm_numberbox_click = 5,
    code_text_input_click = 6,
    continue_to_signin_button_click = 7,
    email_text_input_click = 8,
    fix_bpm_toggle_click = 9,
    fix_timesig_toggle_click = 10,
    get_started_button_click = 11,
    google_signin_button_click = 12,
    join_waitlist_button_click = 13,
    metronome_toggle_click = 14,
    midi_analyzer_button_click = 15,
    midianalyzerfull_mvp_click = 16,
    mixer_button_click = 17,
    mixer_mvp_click = 18,
    open_privacy_link_button_click = 19,
    open_terms_link_button_click = 20,
    play_button_click = 21,
    record_button_click = 22,
    recordings_button_click = 23,
    resend_code_button_click = 24,
    send_code_button_click = 25,
    stop_button_click = 26,
    time_signature_dropdown_click = 27,
    transport_mvp_click = 28,
    verify_code_button_click = 29,
    window_mvp_click = 30
};

inline constexpr int32_t VIEW_TRIGGER_COUNT = 31;

// The name of a trigger index, "unknown" for any value outside 0 ... 30.
juce::String trigger_name (int32_t trigger);

// The trigger whose name equals the text exactly (case-sensitive), or nothing.
std::optional<VIEW_TRIGGER_E> trigger_from_name (const juce::String& name);
} // namespace sonvella
