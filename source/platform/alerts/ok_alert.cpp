/*
 * Builds message-box options from an icon, a title and a message, with one "OK" button, for the
 * caller to show.
 */
#include "platform/alerts/ok_alert.h"

namespace sonvella
{
juce::MessageBoxOptions ok_alert_options (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (icon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("OK");
}
} // namespace sonvella
