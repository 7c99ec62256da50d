// The diagnostic log's file, as JUCE's current logger: each line is appended whole, followed by
// "\r\n", to the file, which is opened anew for every line inside the private folder that was
// checked when the logger started (base/files/private_folder.h), never through a link in its place.
#pragma once

#include "base/files/private_folder.h"

#include <juce_core/juce_core.h>

namespace sonvella
{
class FILE_LOGGER_T final : public juce::Logger
{
public:
    // Opens the folder of `file` (made when it is missing). A file larger than `max_initial_bytes`
    // is cut to its last `max_initial_bytes` bytes, from the first line break in them on; then the
    // welcome block is written: an empty line, a row of asterisks, `welcome`, and "Log started: "
    // with the local date and time.
    FILE_LOGGER_T (const juce::File& file, const juce::String& welcome, juce::int64 max_initial_bytes);

    // False when the welcome block could not be written: the folder or the file was refused, or
    // could not be written.
    bool is_writing() const;

    juce::File log_file() const;

protected:
    void logMessage (const juce::String& message) override;

private:
    const juce::File file;
    const PRIVATE_FOLDER_T folder;
    juce::CriticalSection lock;
    bool writing = false;
};
} // namespace sonvella
