// The ten view states of the program, each a tree of the design document, and the conversions
// between a state and its name (the names are the state keys of the design document).
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace sonvella
{
// Stored as a plain 32-bit value in APP_CONTEXT_T::current_state.
enum VIEW_STATE_E : int32_t
{
    MAIN_VIEW = 0,
    MIDI_FULL_VIEW = 1,
    ONBOARDING_WELCOME = 2,
    ONBOARDING_AGREEMENTS = 3,
    ONBOARDING_SIGN_IN_EMAIL = 4,
    ONBOARDING_SIGN_IN_CODE = 5,
    ONBOARDING_NOT_INVITED = 6,
    MIXER_VIEW = 7,
    ARRANGER_VIEW = 8,
    RECORDINGS_VIEW = 9
};

inline constexpr int32_t VIEW_STATE_COUNT = 10;

// The name of a state, "unknown" for any value outside 0 ... 9.
juce::String view_state_name (int32_t state);

// The state whose name equals the text exactly (case-sensitive), or nothing.
std::optional<VIEW_STATE_E> view_state_from_name (const juce::String& name);
} // namespace sonvella
