/*
 * Builds the name table from the same state list as the enumerators, so each name sits at its
 * state's value, and converts both ways through the shared name_at and index_of helpers.
 */
#include "flow/view_states/view_state.h"

#include "flow/view_states/name_table.h"

namespace sonvella
{
namespace
{
#define SONVELLA_VIEW_STATE_NAME(name) #name,

// Indexed by the state's value.
constexpr const char* VIEW_STATE_NAMES[] { SONVELLA_VIEW_STATES (SONVELLA_VIEW_STATE_NAME) };

#undef SONVELLA_VIEW_STATE_NAME

static_assert (std::size (VIEW_STATE_NAMES) == VIEW_STATE_COUNT);
} // namespace

juce::String view_state_name (int32_t state)
{
    return name_at (VIEW_STATE_NAMES, state);
}

std::optional<VIEW_STATE_E> view_state_from_name (const juce::String& name)
{
    return index_of<VIEW_STATE_E> (VIEW_STATE_NAMES, name);
}
} // namespace sonvella
