// The diagnostic log: "sonvella.log" in the "Sonvella" folder of the user's application-data
// directory, readable by its user only, started once per process, plus the one way the program
// writes a line; and the folder itself, which holds the program's private files and is used only
// while it is the user's alone.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// Starts the process-wide file logger and makes it JUCE's current logger. A second call does
// nothing. Without a usable home folder, or when the folder or the log file in it is refused, no
// file is written: one line says why (to JUCE's default destination, standard error) and the lines
// go there too.
void start_file_log();

// Lines are cut to this many characters (an ellipsis marks the cut): a value from outside may be
// as long as a reply.
inline constexpr int MAX_LOG_LINE_CHARACTERS = 4096;

// Writes one whole line ("[tag] message") through JUCE's current logger. Lines carry values from
// outside (addresses, e-mails, backend messages): the line goes out as escape_log_line makes it,
// so no value can start a line of its own or fill the log.
void log_line (const juce::String& line);

// `line` with every control character (C0, DEL, C1, the Unicode line and paragraph separators,
// the bidirectional embeddings, overrides and isolates U+202A-U+202E, U+2066-U+2069 and the
// bidirectional marks U+061C, U+200E, U+200F) written as "\n", "\r", "\t", "\xHH" or "\uHHHH"
// and every backslash as "\\", then cut to MAX_LOG_LINE_CHARACTERS. Up to the cut, the escaping
// reads back to exactly one line.
juce::String escape_log_line (const juce::String& line);

// The folder holding the log and the stored session: <application data>/Sonvella. A File with no
// path when the user has no usable home folder (base/files/home_folder.h), and when the folder is
// refused: a symbolic link, not a folder, or another user's (one of the user's that others may
// enter is made 0700). A refused folder is said once in the log, with why. Nothing is created.
juce::File get_app_data_folder();

// The file `name` in that folder, which is created (readable by its user only) when it does not
// exist yet. A File with no path when there is no such folder or it is refused.
juce::File get_app_data_file (const juce::String& name);

// Where earlier versions kept the file `name` of that folder, when it is another file (see
// earlier_app_data_directory in base/files/home_folder.h); a File with no path otherwise, and when
// that earlier folder is refused as above. Nothing is created.
juce::File get_earlier_app_data_file (const juce::String& name);
} // namespace sonvella
