#include "platform/browser/launch_browser.h"

namespace sonvella
{
// JUCE hands the address to the system's URL opener (ShellExecute) here, without a shell.
bool launch_browser (const juce::String& url)
{
    return juce::URL (url).launchInDefaultBrowser();
}
} // namespace sonvella
