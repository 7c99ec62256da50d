// Handing an address that has already been checked to the system's browser, in the way of each
// platform (platform/browser/linux, platform/browser/windows).
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace sonvella
{
// Hears why the browser could not be started. It is called on whichever thread found out (the
// caller's, or the thread that waits for the browser's opener), so it should only write a line.
using BROWSER_FAILURE_CALLBACK = std::function<void (const juce::String& reason)>;

// Asks the browser to open `url` without passing it through a shell. False when it is known at
// once that the browser could not be started; on_not_started (when given) hears why, then or once
// the opener has ended.
bool launch_browser (const juce::String& url, BROWSER_FAILURE_CALLBACK on_not_started = {});
} // namespace sonvella
