/*
 * Builds the trigger names from the same list as the enumerators, so VIEW_TRIGGER_NAMES[t] is
 * trigger t's name. The static_assert keeps both counts equal, and lookups go through name_at and
 * index_of.
 */
#include "flow/view_states/view_trigger.h"

#include "flow/view_states/name_table.h"

namespace sonvella
{
namespace
{
#define SONVELLA_VIEW_TRIGGER_NAME(name) #name,

// Indexed by the trigger's value.
constexpr const char* VIEW_TRIGGER_NAMES[] { SONVELLA_VIEW_TRIGGERS (SONVELLA_VIEW_TRIGGER_NAME) };

#undef SONVELLA_VIEW_TRIGGER_NAME

static_assert (std::size (VIEW_TRIGGER_NAMES) == VIEW_TRIGGER_COUNT);
} // namespace

juce::String trigger_name (int32_t trigger)
{
    return name_at (VIEW_TRIGGER_NAMES, trigger);
}

std::optional<VIEW_TRIGGER_E> trigger_from_name (const juce::String& name)
{
    return index_of<VIEW_TRIGGER_E> (VIEW_TRIGGER_NAMES, name);
}
} // namespace sonvella
