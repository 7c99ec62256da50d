#include "platform/browser/launch_browser.h"

#include "base/threads/detached_thread.h"

namespace sonvella
{
// JUCE's launchInDefaultBrowser runs the address through "/bin/sh -c" here. xdg-open gets it as
// one argument instead; a thread of its own waits for it so that no zombie is left.
bool launch_browser (const juce::String& url)
{
    return start_detached_thread ("browser opener", [url]
    {
        juce::ChildProcess opener;

        if (opener.start (juce::StringArray { "xdg-open", url }, 0))
            opener.waitForProcessToFinish (5 * 60 * 1000);
    });
}
} // namespace sonvella
