#include "flow/view_states/view_state.h"

#include <algorithm>
#include <array>

namespace sonvella
{
namespace
{
// Indexed by the state's value.
constexpr std::array<const char*, VIEW_STATE_COUNT> VIEW_STATE_NAMES {
    "MAIN_VIEW",
    "MIDI_FULL_VIEW",
    "ONBOARDING_WELCOME",
    "ONBOARDING_AGREEMENTS",
    "ONBOARDING_SIGN_IN_EMAIL",
    "ONBOARDING_SIGN_IN_CODE",
    "ONBOARDING_NOT_INVITED",
    "MIXER_VIEW",
    "ARRANGER_VIEW",
    "RECORDINGS_VIEW",
};
} // namespace

juce::String view_state_name (int32_t state)
{
    if (state < 0 || state >= VIEW_STATE_COUNT)
        return "unknown";

    return VIEW_STATE_NAMES[static_cast<size_t> (state)];
}

std::optional<VIEW_STATE_E> view_state_from_name (const juce::String& name)
{
    const auto found = std::find_if (VIEW_STATE_NAMES.begin(),
                                     VIEW_STATE_NAMES.end(),
                                     [&name] (const char* candidate) { return name == candidate; });

    if (found == VIEW_STATE_NAMES.end())
        return std::nullopt;

    return static_cast<VIEW_STATE_E> (std::distance (VIEW_STATE_NAMES.begin(), found));
}
} // namespace sonvella
