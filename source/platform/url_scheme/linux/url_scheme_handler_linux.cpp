#include "platform/url_scheme/linux/url_scheme_handler_linux.h"

#include "base/files/home_folder.h"
#include "base/files/process_lock.h"
#include "base/files/regular_file.h"
#include "base/log/file_log.h"
#include "base/text/strict_text.h"
#include "platform/url_scheme/linux/settings_file.h"
#include "platform/url_scheme/startup_url.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace sonvella
{
namespace
{
constexpr const char* SCHEME_MIME_TYPE = "x-scheme-handler/sonvella";
constexpr const char* DEFAULT_APPLICATIONS_HEADER = "[Default Applications]";

// The lock, in the program's own folder, that the program's processes take to change the list.
constexpr const char* MIMEAPPS_LOCK_FILE_NAME = "mimeapps.list.lock";

// The folder an XDG base-directory variable names, or fallback under the home folder when the
// variable is unset, empty, relative or not UTF-8 text.
juce::File xdg_folder (const char* variable, const char* fallback)
{
    return xdg_base_folder (variable, fallback);
}

// Characters the desktop-entry format reserves in an Exec argument: an argument holding any of
// them must be quoted.
bool needs_exec_quoting (const juce::String& path)
{
    return path.isEmpty() || path.containsAnyOf (" \t\n\"'\\><~|&;$*?#`()");
}

// The path as one argument of an Exec key, quoted only when it holds a reserved character (the
// generic xdg-open reads the program as the line's first word and cannot run a quoted one).
// Inside quotes '"', '`', '$' and '\' take a backslash; '%' is doubled everywhere so it is not
// read as a field code. The result is then escaped as a desktop-entry string value, which
// doubles every backslash again.
juce::String exec_argument (const juce::String& path)
{
    const auto quote = needs_exec_quoting (path);
    juce::String argument (quote ? "\"" : "");

    for (auto c : path)
    {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument << '\\';
        else if (c == '%')
            argument << '%';

        argument << juce::String::charToString (c);
    }

    if (quote)
        argument << '"';

    juce::String escaped;

    for (auto c : argument)
    {
        if (c == '\\')
            escaped << "\\\\";
        else if (c == '\n')
            escaped << "\\n";
        else if (c == '\t')
            escaped << "\\t";
        else if (c == '\r')
            escaped << "\\r";
        else
            escaped << juce::String::charToString (c);
    }

    return escaped;
}

// The blanks that may surround a line's parts: ASCII only, so a line is judged by its bytes alone.
constexpr std::string_view BLANKS = " \t\r\v\f";

std::string_view trimmed (std::string_view text)
{
    const auto first = text.find_first_not_of (BLANKS);

    if (first == std::string_view::npos)
        return {};

    return text.substr (first, text.find_last_not_of (BLANKS) - first + 1);
}

// The line without the carriage return of a "\r\n" ending.
std::string_view without_return (std::string_view line)
{
    return ! line.empty() && line.back() == '\r' ? line.substr (0, line.size() - 1) : line;
}

bool is_group_header (std::string_view line)
{
    const auto first = line.find_first_not_of (BLANKS);
    return first != std::string_view::npos && line[first] == '[';
}

bool is_scheme_handler_line (std::string_view line)
{
    const auto equals = line.find ('=');
    return equals != std::string_view::npos && equals > 0 && trimmed (line.substr (0, equals)) == SCHEME_MIME_TYPE;
}

// The text's lines, split at "\n" alone, so each keeps a "\r" of its own and join_lines gives the
// bytes back as they were.
std::vector<std::string> split_lines (const std::string& text)
{
    std::vector<std::string> lines;

    for (size_t start = 0;;)
    {
        const auto end = text.find ('\n', start);
        lines.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));

        if (end == std::string::npos)
            return lines;

        start = end + 1;
    }
}

std::string join_lines (const std::vector<std::string>& lines)
{
    std::string text;

    for (size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];

    return text;
}

// `line` with the "\r" of a "\r\n" ending when `neighbour` has one.
std::string ended_like (const std::string& line, const std::string& neighbour)
{
    return line + (! neighbour.empty() && neighbour.back() == '\r' ? "\r" : "");
}

// Where a list's lines place the scheme's handler: its lines in [Default Applications] groups, and
// the first such group's header.
struct HANDLER_PLACES_T
{
    std::vector<size_t> scheme_lines;
    std::optional<size_t> first_header;
};

HANDLER_PLACES_T find_handler_places (const std::vector<std::string>& lines)
{
    HANDLER_PLACES_T places;
    bool in_group = false;

    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto line = without_return (lines[i]);

        if (is_group_header (line))
        {
            in_group = trimmed (line) == DEFAULT_APPLICATIONS_HEADER;

            if (in_group && ! places.first_header.has_value())
                places.first_header = i;
        }
        else if (in_group && is_scheme_handler_line (line))
        {
            places.scheme_lines.push_back (i);
        }
    }

    return places;
}

// The list with a [Default Applications] group of the one line added at its end, after a blank line.
std::string with_group_added (std::string text, const std::string& handler_line)
{
    if (! text.empty())
        text += text.back() == '\n' ? "\n" : "\n\n";

    return text + DEFAULT_APPLICATIONS_HEADER + "\n" + handler_line + "\n";
}

// Why a file of the registration was not written, or nothing when it was.
using FAILURE_T = std::optional<juce::String>;

FAILURE_T write_desktop_entry (const juce::File& file, const juce::File& executable)
{
    // Without the running program's own path, in UTF-8 as a desktop entry's text must be,
    // there is nothing sound to start.
    if (executable.getFullPathName().isEmpty() || ! is_strict_text (executable.getFullPathName()))
        return juce::String ("the program's own path is unknown");

    const auto entry = make_url_handler_desktop_entry (executable.getFullPathName());

    if (! replace_settings_file (file, std::string_view (entry.toRawUTF8(), entry.getNumBytesAsUTF8())))
        return juce::String ("it could not be replaced");

    return std::nullopt;
}

FAILURE_T write_mimeapps_list (const juce::File& file)
{
    // Two starts of the program (two links opened at once) would otherwise each read the list and
    // the later write would undo the other's change.
    // The lock lives in the program's own folder beside the list, which cannot be made when the
    // list's folder is no folder.
    const auto lock_file = get_app_data_file (MIMEAPPS_LOCK_FILE_NAME);

    // A folder that is not the user's alone has been said at its look-up.
    if (lock_file.getFullPathName().isEmpty())
        return juce::String ("the program's folder is refused for its lock");

    if (! lock_file.getParentDirectory().isDirectory())
        return "the program's folder " + lock_file.getParentDirectory().getFullPathName() + " cannot be made for its lock";

    const PROCESS_LOCK_T hold (lock_file, MESSAGE_THREAD_LOCK_WAIT_MS);

    if (! hold.is_held())
        return "another start of the program held it for over " + juce::String (MESSAGE_THREAD_LOCK_WAIT_MS) + " ms";

    // A linked list (as dotfile managers make) is updated where it lives, the link kept. It is
    // read as outside input: a FIFO there must not hold the start up, nor a link to a device fill
    // the memory.
    const auto target = file.getLinkedTarget();
    juce::MemoryBlock block;

    if (read_regular_file (target, MAX_MIMEAPPS_LIST_BYTES, block) == READ_FILE_REFUSED)
        return "it cannot be read as a regular file of at most " + juce::String ((int) MAX_MIMEAPPS_LIST_BYTES) + " bytes";

    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    const auto edited = with_default_url_handler (bytes);

    // Already the default handler: the list is left as it is, not even rewritten.
    if (edited == bytes)
        return std::nullopt;

    if (! replace_settings_file (target, edited))
        return juce::String ("it could not be replaced");

    return std::nullopt;
}
} // namespace

URL_SCHEME_HANDLER_LINUX_T::URL_SCHEME_HANDLER_LINUX_T (juce::String command_line_, juce::File executable_)
    : command_line (std::move (command_line_)),
      executable (std::move (executable_))
{
}

void URL_SCHEME_HANDLER_LINUX_T::start (std::function<void (const juce::String&)> on_url)
{
    juce::File failed_file;
    juce::String reason;

    // Without a usable home folder (the log's start said so) the desktop's files have no sound
    // place: the registration is skipped rather than written under the root or working folder.
    const auto has_home = user_home_folder().getFullPathName().isNotEmpty();

    if (has_home && ! register_url_scheme (failed_file, reason))
    {
        // The line every platform writes for a failed registration, then where and why it failed
        // here.
        log_line ("[url_scheme] failed to register sonvella:// in HKCU");
        log_line ("[url_scheme] could not write " + failed_file.getFullPathName() + ": " + reason);
    }

    deliver_startup_url (command_line, on_url);
}

bool URL_SCHEME_HANDLER_LINUX_T::register_url_scheme (juce::File& failed_file, juce::String& reason) const
{
    const auto desktop_file = get_url_handler_desktop_file();
    const auto mimeapps_file = get_mimeapps_list_file();

    // The default-handler line is written even when the entry could not be: an entry from an
    // earlier start may still be in place.
    const auto entry_failure = write_desktop_entry (desktop_file, executable);
    const auto list_failure = write_mimeapps_list (mimeapps_file);

    if (entry_failure.has_value())
    {
        failed_file = desktop_file;
        reason = *entry_failure;
    }
    else if (list_failure.has_value())
    {
        failed_file = mimeapps_file;
        reason = *list_failure;
    }

    return ! entry_failure.has_value() && ! list_failure.has_value();
}

juce::String command_line_from_arguments (const juce::StringArray& arguments)
{
    juce::StringArray quoted;

    for (const auto& argument : arguments)
        quoted.add ("\"" + argument + "\"");

    return quoted.joinIntoString (" ");
}

juce::File read_running_executable()
{
    // readlink does not say whether the path was cut short, so the buffer grows until it holds
    // the whole path with room to spare.
    for (size_t size = 4096; size <= 1024 * 1024; size *= 4)
    {
        std::vector<char> path (size);
        const auto length = ::readlink ("/proc/self/exe", path.data(), size);

        if (length <= 0)
            return {};

        if ((size_t) length < size)
        {
            // A path that is not UTF-8 text cannot be written into the desktop entry as it is.
            const auto text = strict_utf8_text (path.data(), (size_t) length);

            // A program deleted or replaced since it started reads as "<path> (deleted)".
            if (! text.has_value() || ! text->startsWithChar ('/') || ! juce::File (*text).existsAsFile())
                return {};

            return juce::File (*text);
        }
    }

    return {};
}

juce::String read_process_command_line()
{
    juce::FileInputStream in (juce::File ("/proc/self/cmdline"));

    if (! in.openedOk())
        return {};

    // The file's size reads as 0, so it is read to its end rather than by its length.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    return command_line_from_process_arguments (bytes);
}

juce::String command_line_from_process_arguments (const juce::MemoryBlock& bytes)
{
    // Every argument ends with a null byte.
    juce::StringArray arguments;
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t start = 0;
    int left_out = 0;

    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == 0)
        {
            // A double quote would end a quoted link early: such an argument is no whole link.
            if (const auto argument = strict_utf8_text (data + start, i - start); argument.has_value() && ! argument->containsChar ('"'))
                arguments.add (*argument);
            else
                ++left_out;

            start = i + 1;
        }
    }

    if (left_out > 0)
        log_line ("[url_scheme] left out " + juce::String (left_out) + " command-line argument(s) that are "
                  + NOT_STRICT_UTF8 + " or hold a double quote");

    return command_line_from_arguments (arguments);
}

juce::File get_url_handler_desktop_file()
{
    return xdg_folder ("XDG_DATA_HOME", ".local/share").getChildFile ("applications").getChildFile (URL_HANDLER_DESKTOP_FILE_NAME);
}

juce::File get_mimeapps_list_file()
{
    return xdg_folder ("XDG_CONFIG_HOME", ".config").getChildFile ("mimeapps.list");
}

juce::String make_url_handler_desktop_entry (const juce::String& executable_path)
{
    return juce::String ("[Desktop Entry]\n")
        + "Type=Application\n"
        + "Name=Sonvella\n"
        + "NoDisplay=true\n"
        + "Exec=" + exec_argument (executable_path) + " %u\n"
        + "MimeType=" + SCHEME_MIME_TYPE + ";\n"
        + "Terminal=false\n";
}

std::string with_default_url_handler (const std::string& mimeapps)
{
    const auto handler_line = std::string (SCHEME_MIME_TYPE) + "=" + URL_HANDLER_DESKTOP_FILE_NAME;
    auto lines = split_lines (mimeapps);
    const auto places = find_handler_places (lines);

    if (! places.scheme_lines.empty())
    {
        for (const auto line : places.scheme_lines)
            lines[line] = ended_like (handler_line, lines[line]);

        return join_lines (lines);
    }

    if (places.first_header.has_value())
    {
        const auto header = *places.first_header;
        lines.insert (lines.begin() + static_cast<std::ptrdiff_t> (header) + 1, ended_like (handler_line, lines[header]));
        return join_lines (lines);
    }

    return with_group_added (mimeapps, handler_line);
}
} // namespace sonvella
