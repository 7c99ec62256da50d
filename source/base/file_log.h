// The diagnostic log: "sonvella.log" in the "Sonvella" folder of the user's application-data
// directory, started once per process, plus the one way the program writes a line.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// Starts the process-wide file logger and makes it JUCE's current logger. A second call does nothing.
void start_file_log();

// Writes one whole line ("[tag] message") through JUCE's current logger.
void log_line (const juce::String& line);

// The folder holding the log and the stored session: <application data>/Sonvella.
juce::File get_app_data_folder();

// The file `name` in that folder, which is created when it does not exist yet.
juce::File get_app_data_file (const juce::String& name);
} // namespace sonvella
