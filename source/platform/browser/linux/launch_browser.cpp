#include "platform/browser/launch_browser.h"

#include "base/threads/detached_thread.h"

#include <utility>

namespace sonvella
{
namespace
{
// How long the opener's thread waits for it: xdg-open may run as long as the browser it starts.
constexpr int OPENER_WAIT_MS = 5 * 60 * 1000;

// What xdg-open's exit code says. 255 comes from the child that could not run xdg-open at all
// (the framework ends it with _exit (-1)); xdg-open itself says 3 when it found no browser and 4
// when the one it started failed.
juce::String opener_failure (juce::uint32 exit_code)
{
    switch (exit_code)
    {
        case 255: return "xdg-open could not be run";
        case 3: return "xdg-open found no browser (exit code 3)";
        case 4: return "the browser xdg-open started failed (exit code 4)";
        default: return "xdg-open ended with exit code " + juce::String (exit_code);
    }
}
} // namespace

// JUCE's launchInDefaultBrowser runs the address through "/bin/sh -c" here. xdg-open gets it as
// one argument instead; a thread of its own waits for it so that no zombie is left, and hears from
// its exit code whether a browser was started.
bool launch_browser (const juce::String& url, BROWSER_FAILURE_CALLBACK on_not_started)
{
    const auto report = [on_not_started = std::move (on_not_started)] (const juce::String& reason) {
        if (on_not_started)
            on_not_started (reason);
    };

    const auto started = start_detached_thread ("browser opener", [url, report] {
        juce::ChildProcess opener;

        if (! opener.start (juce::StringArray { "xdg-open", url }, 0))
        {
            report ("no process could be started for xdg-open");
            return;
        }

        // Still running after the wait: a browser that xdg-open became, which is fine.
        if (! opener.waitForProcessToFinish (OPENER_WAIT_MS))
            return;

        if (const auto exit_code = opener.getExitCode(); exit_code != 0)
            report (opener_failure (exit_code));
    });

    if (! started)
        report ("no thread could be started to run xdg-open");

    return started;
}
} // namespace sonvella
