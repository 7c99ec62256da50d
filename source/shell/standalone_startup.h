// What happens only in JUCE's stand-alone wrapper: the start-up sequence run by the first
// processor, the shut-down step, and turning the wrapper's window into the program's window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
class APP_CONTEXT_T;

// The start-up sequence, run at the end of each stand-alone processor's construction: the log, the
// updater, the menu bar model and the URL-scheme handler (each made once per process), then the
// handler's start, which may hand a link from the command line to the context at once.
void run_standalone_startup (APP_CONTEXT_T& context);

// Run first in each stand-alone processor's destruction: releases the menu bar model, then waits
// a short bounded time for the background threads (requests, the browser opener) to end.
void run_standalone_shutdown();

// Runs each time the editor's parent hierarchy changes, in any wrapper.
void configure_host_window (juce::Component& editor);
} // namespace sonvella
