// The ten view states of the program, each a tree of the design document, and the conversions
// between a state and its name (the names are the state keys of the design document).
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iterator>
#include <optional>

namespace sonvella
{
// The one list of the states, in value order: the enumerators below and their names are made from
// it, so a state's name is its enumerator's. STATE (name) is called once for each.
#define SONVELLA_VIEW_STATES(STATE)  \
    STATE (MAIN_VIEW)                \
    STATE (MIDI_FULL_VIEW)           \
    STATE (ONBOARDING_WELCOME)       \
    STATE (ONBOARDING_AGREEMENTS)    \
    STATE (ONBOARDING_SIGN_IN_EMAIL) \
    STATE (ONBOARDING_SIGN_IN_CODE)  \
    STATE (ONBOARDING_NOT_INVITED)   \
    STATE (MIXER_VIEW)               \
    STATE (ARRANGER_VIEW)            \
    STATE (RECORDINGS_VIEW)

#define SONVELLA_VIEW_STATE_ENUMERATOR(name) name,

// Stored as a plain 32-bit value in APP_CONTEXT_T::current_state; MAIN_VIEW is 0.
enum VIEW_STATE_E : int32_t
{
    SONVELLA_VIEW_STATES (SONVELLA_VIEW_STATE_ENUMERATOR)
};

// Every state, in value order.
inline constexpr VIEW_STATE_E VIEW_STATES[] { SONVELLA_VIEW_STATES (SONVELLA_VIEW_STATE_ENUMERATOR) };

#undef SONVELLA_VIEW_STATE_ENUMERATOR

inline constexpr int32_t VIEW_STATE_COUNT = static_cast<int32_t> (std::size (VIEW_STATES));

// The name of a state, "unknown" for any value outside 0 ... 9.
juce::String view_state_name (int32_t state);

// The state whose name equals the text exactly (case-sensitive), or nothing.
std::optional<VIEW_STATE_E> view_state_from_name (const juce::String& name);
} // namespace sonvella
