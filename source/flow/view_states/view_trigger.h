// The trigger names that interactive design nodes carry, in byte-wise alphabetical order, and
// the conversions between a trigger's index and its name.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iterator>
#include <optional>

namespace sonvella
{
// The one list of the triggers, in byte-wise alphabetical order: the enumerators below and their
// names are made from it, so a trigger's name is its enumerator's. TRIGGER (name) is called once for
// each.
#define SONVELLA_VIEW_TRIGGERS(TRIGGER)       \
    TRIGGER (accept_privacy_toggle_click)     \
    TRIGGER (accept_terms_toggle_click)       \
    TRIGGER (arranger_button_click)           \
    TRIGGER (back_button_click)               \
    TRIGGER (back_to_welcome_button_click)    \
    TRIGGER (bpm_numberbox_click)             \
    TRIGGER (code_text_input_click)           \
    TRIGGER (continue_to_signin_button_click) \
    TRIGGER (email_text_input_click)          \
    TRIGGER (fix_bpm_toggle_click)            \
    TRIGGER (fix_timesig_toggle_click)        \
    TRIGGER (get_started_button_click)        \
    TRIGGER (google_signin_button_click)      \
    TRIGGER (join_waitlist_button_click)      \
    TRIGGER (metronome_toggle_click)          \
    TRIGGER (midi_analyzer_button_click)      \
    TRIGGER (midianalyzerfull_mvp_click)      \
    TRIGGER (mixer_button_click)              \
    TRIGGER (mixer_mvp_click)                 \
    TRIGGER (open_privacy_link_button_click)  \
    TRIGGER (open_terms_link_button_click)    \
    TRIGGER (play_button_click)               \
    TRIGGER (record_button_click)             \
    TRIGGER (recordings_button_click)         \
    TRIGGER (resend_code_button_click)        \
    TRIGGER (send_code_button_click)          \
    TRIGGER (stop_button_click)               \
    TRIGGER (time_signature_dropdown_click)   \
    TRIGGER (transport_mvp_click)             \
    TRIGGER (verify_code_button_click)        \
    TRIGGER (window_mvp_click)

#define SONVELLA_VIEW_TRIGGER_ENUMERATOR(name) name,

// The enumerators are the trigger names themselves; their values, from 0 in the list's order, are
// the column of the transition table.
enum VIEW_TRIGGER_E : int32_t
{
    SONVELLA_VIEW_TRIGGERS (SONVELLA_VIEW_TRIGGER_ENUMERATOR)
};

// Every trigger, in value order.
inline constexpr VIEW_TRIGGER_E VIEW_TRIGGERS[] { SONVELLA_VIEW_TRIGGERS (SONVELLA_VIEW_TRIGGER_ENUMERATOR) };

#undef SONVELLA_VIEW_TRIGGER_ENUMERATOR

inline constexpr int32_t VIEW_TRIGGER_COUNT = static_cast<int32_t> (std::size (VIEW_TRIGGERS));

// The name of a trigger index, "unknown" for any value outside 0 ... 30.
juce::String trigger_name (int32_t trigger);

// The trigger whose name equals the text exactly (case-sensitive), or nothing.
std::optional<VIEW_TRIGGER_E> trigger_from_name (const juce::String& name);
} // namespace sonvella
