#include "base/log/file_logger.h"

namespace sonvella
{
namespace
{
// What the framework's file logger does with a log over its size limit as it starts: from the last
// `max_bytes` bytes, what follows the first line break, the line break's own character kept. A NUL
// byte before any line break, or none at all, leaves the file as it is.
void cut_to_end (const PRIVATE_FOLDER_T& folder, const juce::String& name, size_t max_bytes)
{
    // One byte more than the limit tells a file that is longer than it.
    juce::MemoryBlock end;

    if (folder.read_end (name, max_bytes + 1, end) != READ_FILE_OK || end.getSize() <= max_bytes)
        return;

    const auto* data = static_cast<const char*> (end.getData());

    for (size_t i = 1; i < end.getSize(); ++i)
    {
        if (data[i] == 0)
            return;

        if (data[i] == '\n' || data[i] == '\r')
        {
            folder.replace (name, juce::MemoryBlock (data + i, end.getSize() - i));
            return;
        }
    }
}
} // namespace

FILE_LOGGER_T::FILE_LOGGER_T (const juce::File& file_, const juce::String& welcome, juce::int64 max_initial_bytes)
    : file (file_),
      folder (file_.getParentDirectory(), true)
{
    if (max_initial_bytes > 0)
        cut_to_end (folder, file.getFileName(), (size_t) max_initial_bytes);

    juce::String block;
    block << juce::newLine
          << "**********************************************************" << juce::newLine
          << welcome << juce::newLine
          << "Log started: " << juce::Time::getCurrentTime().toString (true, true) << juce::newLine;

    DBG (block);
    juce::MemoryOutputStream bytes;
    bytes << block << juce::newLine;
    writing = folder.append (file.getFileName(), bytes.getMemoryBlock());
}

bool FILE_LOGGER_T::is_writing() const
{
    return writing;
}

juce::File FILE_LOGGER_T::log_file() const
{
    return file;
}

void FILE_LOGGER_T::logMessage (const juce::String& message)
{
    const juce::ScopedLock hold (lock);
    DBG (message);

    // A line that cannot be written is lost; the program carries on.
    juce::MemoryOutputStream bytes;
    bytes << message << juce::newLine;
    folder.append (file.getFileName(), bytes.getMemoryBlock());
}
} // namespace sonvella
