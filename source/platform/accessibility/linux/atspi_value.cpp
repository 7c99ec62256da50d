// The Value interface: a number box's value and range, or the shown text of a text-valued
// control; a client's new CurrentValue is set through JUCE's value interface, as an edit.
#include "platform/accessibility/linux/atspi_interface.h"
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

#include <cmath>

#include <limits>

namespace sonvella
{
namespace
{
bool has_value (const ATSPI_CALL_T& call)
{
    return call.handler != nullptr && call.handler->getValueInterface() != nullptr;
}

bool write_value_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    auto* value = call.handler->getValueInterface();
    const juce::String property (name);
    const auto range = value->getRange();
    const auto number = [&out] (double x) { out.variant ("d", [x] (DBUS_WRITER_T& v) { v.number (x); }); };

    if (property == "CurrentValue")
        number (value->getCurrentValue());
    else if (property == "MinimumValue")
        number (range.isValid() ? range.getMinimumValue() : std::numeric_limits<double>::lowest());
    else if (property == "MaximumValue")
        number (range.isValid() ? range.getMaximumValue() : std::numeric_limits<double>::max());
    else if (property == "MinimumIncrement")
        number (range.isValid() ? range.getInterval() : 0.0);
    else if (property == "Text")
        out.variant ("s", [&] (DBUS_WRITER_T& v) { v.text (value->getCurrentValueAsString()); });
    else
        return false;

    return true;
}

DBusMessage* set_value_property (const ATSPI_CALL_T& call, const char* name, DBusMessageIter& variant)
{
    auto* value = call.handler->getValueInterface();

    if (value->isReadOnly() || juce::String (name) != "CurrentValue"
        || dbus_message_iter_get_arg_type (&variant) != DBUS_TYPE_DOUBLE)
        return nullptr;

    // A value set is the user's edit: only where the user could make it.
    if (! is_within_reach (*call.handler))
        return call.out_of_reach();

    double number = 0.0;
    dbus_message_iter_get_basic (&variant, &number);

    if (! std::isfinite (number))
        return call.error (DBUS_ERROR_INVALID_ARGS, "the value is not a finite number");

    const auto before = value->getCurrentValue();
    value->setValue (number);
    const auto after = value->getCurrentValue();

    // The control keeps its own rules (a slider snaps to its steps, a number box takes only what
    // its editor would): a value it refused outright is an error, not a success.
    if (! juce::exactlyEqual (after, number) && juce::exactlyEqual (after, before))
        return call.error (DBUS_ERROR_INVALID_ARGS, "the control did not take the value");

    return call.reply();
}
} // namespace

// Properties only: no methods.
const ATSPI_INTERFACE_T ATSPI_VALUE_INTERFACE =
    ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_VALUE, has_value }.with_properties (write_value_property, set_value_property);
} // namespace sonvella
