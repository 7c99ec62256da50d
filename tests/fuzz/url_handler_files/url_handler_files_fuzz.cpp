// The files the Linux URL-scheme registration edits: any bytes as "<program path> NUL <the user's
// mimeapps.list>" (without a NUL, all of it is the list and the program is a fixed path). The
// registration runs twice. The desktop entry's Exec line, read back by the desktop-entry rules,
// starts exactly the program (a path that is not UTF-8 text gets no entry); the list gains the
// default-handler line in a [Default Applications] group and keeps every other line byte for
// byte; the second run changes neither file and does not write the list again.
#include "base/text/strict_text.h"
#include "platform/url_scheme/linux/url_scheme_handler_linux.h"

#include "fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <vector>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
const std::string HANDLER_LINE = "x-scheme-handler/sonvella=sonvella-url-handler.desktop";
const std::string GROUP_HEADER = "[Default Applications]";

std::string read_bytes (const juce::File& file)
{
    juce::MemoryBlock block;

    if (! file.loadFileAsData (block))
        return {};

    return fuzz::bytes_of (static_cast<const uint8_t*> (block.getData()), block.getSize());
}

std::vector<std::string> lines_of (const std::string& bytes)
{
    // Split at "\n" alone; the text after the last "\n" is a line too (empty when the text ends
    // with one).
    std::vector<std::string> lines;
    size_t start = 0;

    for (auto end = bytes.find ('\n'); end != std::string::npos; end = bytes.find ('\n', start))
    {
        lines.push_back (bytes.substr (start, end - start));
        start = end + 1;
    }

    lines.push_back (bytes.substr (start));
    return lines;
}

std::string without_return (const std::string& line)
{
    return ! line.empty() && line.back() == '\r' ? line.substr (0, line.size() - 1) : line;
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r\v\f");

    if (first == std::string::npos)
        return {};

    return text.substr (first, text.find_last_not_of (" \t\r\v\f") - first + 1);
}

ino_t inode_of (const juce::File& file)
{
    struct stat status
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
}

bool is_handler_line (const std::string& line)
{
    return without_return (line) == HANDLER_LINE;
}

// A line for the scheme that the editor may replace: "x-scheme-handler/sonvella = ...".
bool is_scheme_line (const std::string& line)
{
    const auto equals = line.find ('=');
    return equals != std::string::npos && trimmed (line.substr (0, equals)) == "x-scheme-handler/sonvella";
}

// The path the Exec value starts, read by the desktop-entry rules: the string value's escapes
// first, then the argument's quoting where it is quoted, then "%%" for "%". Empty when the value
// is not of that form.
std::optional<std::string> exec_program (const std::string& value)
{
    std::string unescaped;

    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\\')
        {
            unescaped += value[i];
            continue;
        }

        if (++i == value.size())
            return std::nullopt;

        switch (value[i])
        {
            case 's': unescaped += ' '; break;
            case 'n': unescaped += '\n'; break;
            case 't': unescaped += '\t'; break;
            case 'r': unescaped += '\r'; break;
            case '\\': unescaped += '\\'; break;
            default: return std::nullopt;
        }
    }

    // The program's argument, then the link's field code: quoted when the path holds a character
    // the format reserves, bare otherwise.
    const std::string field = " %u";

    if (unescaped.size() < field.size() || unescaped.compare (unescaped.size() - field.size(), field.size(), field) != 0)
        return std::nullopt;

    auto argument = unescaped.substr (0, unescaped.size() - field.size());
    const auto quoted = ! argument.empty() && argument.front() == '"';

    if (quoted)
    {
        if (argument.size() < 2 || argument.back() != '"')
            return std::nullopt;

        argument = argument.substr (1, argument.size() - 2);
    }
    else if (argument.empty() || argument.find_first_of (" \t\n\"'\\><~|&;$*?#`()") != std::string::npos)
    {
        return std::nullopt;
    }

    std::string program;

    for (size_t i = 0; i < argument.size(); ++i)
    {
        const auto c = argument[i];

        if (quoted && (c == '"' || c == '`' || c == '$'))
            return std::nullopt;

        if (quoted && c == '\\')
        {
            if (++i == argument.size() || std::string ("\"`$\\").find (argument[i]) == std::string::npos)
                return std::nullopt;

            program += argument[i];
        }
        else if (c == '%')
        {
            if (++i == argument.size() || argument[i] != '%')
                return std::nullopt;

            program += '%';
        }
        else
        {
            program += c;
        }
    }

    return program;
}

void check_desktop_entry (const std::string& entry, const juce::File& program)
{
    const auto lines = lines_of (entry);
    const std::vector<std::string> keys { "[Desktop Entry]", "Type=Application", "Name=Sonvella", "NoDisplay=true", "Exec=",
                                          "MimeType=x-scheme-handler/sonvella;", "Terminal=false", "" };
    FUZZ_CHECK (lines.size() == keys.size(), juce::String (entry.substr (0, 600)));

    for (size_t i = 0; i < keys.size(); ++i)
        FUZZ_CHECK (keys[i] == "Exec=" ? lines[i].rfind ("Exec=", 0) == 0 : lines[i] == keys[i], juce::String (lines[i].substr (0, 300)));

    const auto started = exec_program (lines[4].substr (5));
    const auto expected = program.getFullPathName().toStdString();
    FUZZ_CHECK (started.has_value() && *started == expected,
                "the entry starts " + juce::String (started.value_or ("(unreadable)")).quoted() + ", not " + program.getFullPathName().quoted());
}

// `after` is `before` with the handler line in a [Default Applications] group: lines for the
// scheme in such groups replaced by it, or it added under the first group's header, or a new group
// added at the end; every other line is kept byte for byte.
void check_list (const std::string& before, const std::string& after)
{
    const auto detail = juce::String (before.substr (0, 300)).quoted() + " -> " + juce::String (after.substr (0, 300)).quoted();
    // An empty list has no lines to keep.
    const auto old_lines = before.empty() ? std::vector<std::string>() : lines_of (before);
    const auto new_lines = lines_of (after);

    size_t i = 0, j = 0;
    bool in_group = false, has_handler = false;

    // Walks both lists, noting on the new side whether the handler line sits in the right group.
    const auto note_new_line = [&] (const std::string& line) {
        if (trimmed (line).rfind ("[", 0) == 0)
            in_group = trimmed (line) == GROUP_HEADER;
        else if (in_group && is_handler_line (line))
            has_handler = true;
    };

    while (i < old_lines.size() && j < new_lines.size())
    {
        if (old_lines[i] == new_lines[j] || (is_scheme_line (old_lines[i]) && is_handler_line (new_lines[j])))
        {
            note_new_line (new_lines[j]);
            ++i;
            ++j;
        }
        else if (is_handler_line (new_lines[j]))
        {
            note_new_line (new_lines[j++]);
        }
        else
        {
            FUZZ_CHECK (false, "line " + juce::String ((int) i) + " " + juce::String (old_lines[i].substr (0, 200)).quoted() + " became " + juce::String (new_lines[j].substr (0, 200)).quoted() + ": " + detail);
        }
    }

    FUZZ_CHECK (i == old_lines.size(), "lines lost at the end: " + detail);

    // What may follow: the group added at the end, after an empty line that ends the old text.
    for (; j < new_lines.size(); ++j)
    {
        FUZZ_CHECK (new_lines[j].empty() || new_lines[j] == GROUP_HEADER || is_handler_line (new_lines[j]),
                    "unexpected line " + juce::String (new_lines[j].substr (0, 200)).quoted() + ": " + detail);
        note_new_line (new_lines[j]);
    }

    FUZZ_CHECK (has_handler, "no handler line in a [Default Applications] group: " + detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    std::string first_entry, first_list;
    const auto bytes = fuzz::bytes_of (data, size);
    const auto separator = bytes.find ('\0');
    const auto path_bytes = separator == std::string::npos ? std::string ("opt/Sonvella/Sonvella") : bytes.substr (0, separator);
    const auto list = separator == std::string::npos ? bytes : bytes.substr (separator + 1);

    // The program's path as read_running_executable gives it: absolute, and known only when its
    // bytes are UTF-8 text (a desktop entry cannot hold others); an unknown program gets no entry.
    const auto path_text = strict_utf8_text (("/" + path_bytes).data(), path_bytes.size() + 1);
    const auto program = path_text.has_value() ? juce::File (*path_text) : juce::File();

    const auto desktop_file = get_url_handler_desktop_file();
    const auto list_file = get_mimeapps_list_file();
    desktop_file.deleteFile();
    FUZZ_CHECK (list_file.getParentDirectory().createDirectory().wasOk() && list_file.replaceWithData (list.data(), list.size()),
                list_file.getFullPathName());

    const URL_SCHEME_HANDLER_LINUX_T handler ({}, program);

    ino_t first_list_inode = 0;

    for (int run = 0; run < 2; ++run)
    {
        juce::File failed;
        juce::String reason;
        const auto registered = handler.register_url_scheme (failed, reason);

        if (path_text.has_value())
            FUZZ_CHECK (registered, "could not write " + failed.getFullPathName() + ": " + reason);
        else
            FUZZ_CHECK (! registered && failed == desktop_file && ! desktop_file.exists(), "an entry for an unknown program");

        const auto entry = read_bytes (desktop_file);
        const auto edited = read_bytes (list_file);

        if (run == 0)
        {
            if (path_text.has_value())
                check_desktop_entry (entry, program);

            check_list (list, edited);
            first_entry = entry;
            first_list = edited;
            first_list_inode = inode_of (list_file);
        }
        else
        {
            // A second start with the same program changes nothing.
            FUZZ_CHECK (entry == first_entry, "the desktop entry changed on the second run");
            FUZZ_CHECK (edited == first_list, "mimeapps.list changed on the second run: " + juce::String (edited.substr (0, 300)).quoted());
            // Naming the handler already, it is not even written again.
            FUZZ_CHECK (inode_of (list_file) == first_list_inode, "mimeapps.list was rewritten on the second run");
        }
    }

    return 0;
}
