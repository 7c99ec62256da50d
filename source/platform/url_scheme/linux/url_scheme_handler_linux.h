// The Linux URL-scheme handler: a hidden freedesktop desktop entry for "sonvella://" made the
// user's default handler in mimeapps.list, rewritten at every start so a moved program is found.
#pragma once

#include "platform/url_scheme/url_scheme_interface.h"

#include <string>

namespace sonvella
{
// The desktop entry's name in $XDG_DATA_HOME/applications, as mimeapps.list refers to it.
inline constexpr const char* URL_HANDLER_DESKTOP_FILE_NAME = "sonvella-url-handler.desktop";

// The largest mimeapps.list that is read and edited (real ones hold a few kilobytes); a larger
// one is left as it is.
inline constexpr size_t MAX_MIMEAPPS_LIST_BYTES = 1024 * 1024;

class URL_SCHEME_HANDLER_LINUX_T final : public URL_SCHEME_INTERFACE_T
{
public:
    // command_line: the process's arguments as command_line_from_arguments joins them;
    // executable: the program the desktop entry starts (a file with no path, or with a path that
    // is not UTF-8 text: unknown, and the scheme is not registered).
    URL_SCHEME_HANDLER_LINUX_T (juce::String command_line, juce::File executable);

    // Registers the scheme (not at all when the user has no usable home folder), then hands on
    // the start-up link.
    void start (std::function<void (const juce::String&)> on_url) override;

    // Writes the desktop entry, then the default-handler line of mimeapps.list, each replacing
    // its file whole with its mode kept. mimeapps.list is read only as a regular file of at most
    // MAX_MIMEAPPS_LIST_BYTES, changed only under a lock the program's processes share (waited
    // for briefly: this runs on the message thread) and not written at all when it already names
    // the handler. Both are attempted; false when either could not be written, with failed_file
    // set to the first of them that could not and reason saying why.
    bool register_url_scheme (juce::File& failed_file, juce::String& reason) const;

private:
    const juce::String command_line;
    const juce::File executable;
};

// Each argument in double quotes, separated by single spaces, so that find_startup_url takes a
// link argument whole.
juce::String command_line_from_arguments (const juce::StringArray& arguments);

// The running program as the system knows it: the absolute path /proc/self/exe links to, never a
// path worked out from argv[0] and the working folder. A file with no path when the link cannot
// be read, is not UTF-8 text or names no file any more (the program was deleted or replaced while
// running).
juce::File read_running_executable();

// This process's arguments (/proc/self/cmdline) joined by command_line_from_arguments; empty when
// they cannot be read.
juce::String read_process_command_line();

// The arguments in `bytes`, each ended by a NUL byte as /proc/self/cmdline holds them, joined by
// command_line_from_arguments. An argument that is not UTF-8 text, or that holds a double quote
// (which would end a quoted link early), is left out (one log line says how many), so a link is
// either found exactly as its argument holds it or not at all.
juce::String command_line_from_process_arguments (const juce::MemoryBlock& bytes);

// $XDG_DATA_HOME/applications/<URL_HANDLER_DESKTOP_FILE_NAME>, and $XDG_CONFIG_HOME/mimeapps.list.
// A variable that is unset, empty or not an absolute path stands for ~/.local/share or ~/.config.
juce::File get_url_handler_desktop_file();
juce::File get_mimeapps_list_file();

// The desktop entry's text: hidden, starting executable_path with the link as its one argument.
juce::String make_url_handler_desktop_entry (const juce::String& executable_path);

// The bytes of a mimeapps.list with "x-scheme-handler/sonvella=<desktop file>" in its
// [Default Applications] group: an existing line for the scheme there is replaced, otherwise the
// line goes straight under the group's header, and a missing group is added at the end. The list
// is edited as bytes, its lines judged by their ASCII alone, so every other line is kept byte for
// byte whatever the file holds (a byte-order mark, another encoding, a NUL byte).
std::string with_default_url_handler (const std::string& mimeapps);
} // namespace sonvella
