#include "platform/browser/launch_browser.h"

namespace sonvella
{
// JUCE hands the address to the system's URL opener (ShellExecute) here, without a shell.
bool launch_browser (const juce::String& url, BROWSER_FAILURE_CALLBACK on_not_started)
{
    if (juce::URL (url).launchInDefaultBrowser())
        return true;

    if (on_not_started)
        on_not_started ("the system's URL opener refused it");

    return false;
}
} // namespace sonvella
