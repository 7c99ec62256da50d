#include "base/files/home_folder.h"

#include "base/log/file_log.h"
#include "base/process_instances.h"
#include "base/text/strict_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sonvella
{
namespace
{
constexpr const char* EMPTY = "is empty";
constexpr const char* RELATIVE = "is relative";
constexpr const char* DOT_COMPONENT = "has a . or .. component";
constexpr const char* DOUBLED_SLASH = "has doubled slashes";

// Why a path from outside (a variable, the password database) cannot name a folder of ours, as
// the end of a sentence that begins with its name; nullptr when the path is sound.
// - Empty or relative: read against the working folder or "/".
// - Bytes that are not UTF-8 text: the framework reads them leniently, so every path made from
//   them would name another file.
// - A "." or ".." component, or doubled slashes: juce::File takes them out by the text before the
//   kernel sees the path, so "/home//a//../y" becomes /home/a/y where the kernel reads /home/y,
//   "/./." and "/../" become the working folder, and "/../~" becomes "~", which the framework
//   expands with HOME again, for ever. A sound absolute path is one the framework keeps as it is
//   (only a single trailing slash goes), so no "~" in it is ever expanded either.
// Plain C strings: HOME is judged before static objects of other files exist.
const char* path_fault (const char* value)
{
    if (value[0] == 0)
        return EMPTY;

    if (value[0] != '/')
        return RELATIVE;

    const auto length = std::strlen (value);

    if (! is_strict_utf8 (value, length))
        return "is not UTF-8 text";

    for (size_t start = 1; start <= length;)
    {
        auto end = start;

        while (end < length && value[end] != '/')
            ++end;

        const auto component = std::string_view (value + start, end - start);

        if (component == "." || component == "..")
            return DOT_COMPONENT;

        // An empty component is a doubled slash, except after the one trailing slash.
        if (component.empty() && end < length)
            return DOUBLED_SLASH;

        start = end + 1;
    }

    return nullptr;
}

juce::String path_problem (const char* name, const char* value)
{
    const auto* fault = path_fault (value);
    return fault == nullptr ? juce::String() : juce::String (name) + " " + fault;
}

// What take_unsound_home_out_of_environment took out, when it did: why HOME was unsound.
// Constant-initialised: nothing runs for it as the library loads.
const char* removed_home_fault = nullptr;

// The account's home as the password database has it; nothing when it has no entry.
std::optional<std::string> password_database_home()
{
    const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (suggested > 0 ? suggested : 16384));

    for (;;)
    {
        passwd entry {};
        passwd* found = nullptr;
        const auto failed = ::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found);

        if (failed == ERANGE && buffer.size() < 1024 * 1024)
        {
            buffer.resize (buffer.size() * 2);
            continue;
        }

        if (failed != 0 || found == nullptr || entry.pw_dir == nullptr)
            return std::nullopt;

        return std::string (entry.pw_dir);
    }
}

struct HOME_T
{
    juce::File folder;
    juce::String problem;
};

// Read anew at every call: HOME may change while the program runs (tests change it).
HOME_T find_home()
{
    if (const auto* home = std::getenv ("HOME"))
    {
        if (const auto problem = path_problem ("HOME", home); problem.isNotEmpty())
            return { {}, problem };

        return { juce::File (juce::String::fromUTF8 (home)), {} };
    }

    if (removed_home_fault != nullptr)
        return { {}, juce::String ("HOME ") + removed_home_fault };

    const auto entry = password_database_home();

    if (! entry)
        return { {}, "HOME is unset and the password database has no entry for this account" };

    if (const auto problem = path_problem ("HOME is unset and the password database's home", entry->c_str()); problem.isNotEmpty())
        return { {}, problem };

    return { juce::File (juce::String::fromUTF8 (entry->c_str())), {} };
}
} // namespace

// Libraries of the program, and programs they start (JUCE asks gsettings about the desktop, which
// keeps a cache under ~/.cache), read a relative or empty HOME against the working folder or "/";
// the framework itself (the stand-alone wrapper's settings file) reads a HOME with "." or ".."
// components or doubled slashes as another folder, or expands it for ever. The stand-alone program
// takes such a HOME out of its environment before anything runs: they then fall back to the user's
// entry in the password database, a real home, while the program itself places no file; what HOME
// held is kept here. A HOME that is not UTF-8 stays: it names a real folder for the libraries,
// which take it as bytes.
void take_unsound_home_out_of_environment()
{
    const auto* home = std::getenv ("HOME");

    if (home == nullptr)
        return;

    const auto* fault = path_fault (home);

    if (fault != EMPTY && fault != RELATIVE && fault != DOT_COMPONENT && fault != DOUBLED_SLASH)
        return;

    ::unsetenv ("HOME");
    removed_home_fault = fault;
}

// JUCE's own look-up would take "/" for an empty HOME and the working folder for a relative one,
// and reads a HOME that is not UTF-8 as another path; none of them is where this user's files
// belong.
juce::File user_home_folder()
{
    return find_home().folder;
}

juce::String home_folder_problem()
{
    return find_home().problem;
}

// The desktop's other programs keep their settings where XDG_CONFIG_HOME says; so do ours.
juce::File user_app_data_directory()
{
    return xdg_base_folder ("XDG_CONFIG_HOME", ".config");
}

juce::File earlier_app_data_directory()
{
    // The framework's look-up reads HOME itself: only a sound one may reach it.
    const auto home = user_home_folder();

    if (home.getFullPathName().isEmpty())
        return {};

    auto earlier = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // With HOME "/" the framework joins it and "/.config" into "//.config", which the kernel reads
    // as /.config: that folder, written as the path rule takes it.
    if (const auto path = earlier.getFullPathName(); home.getFullPathName() == "/" && path.startsWith ("//"))
        earlier = juce::File (path.substring (1));

    if (earlier == user_app_data_directory() || path_fault (earlier.getFullPathName().toRawUTF8()) != nullptr)
        return {};

    return earlier;
}

juce::File xdg_base_folder (const char* variable, const char* fallback)
{
    const auto* value = std::getenv (variable);

    // The base-directory rules ignore an empty or relative value.
    if (value != nullptr && value[0] == '/')
    {
        const auto* fault = path_fault (value);

        if (fault == nullptr)
            return juce::File (juce::String::fromUTF8 (value));

        // This one would otherwise name another folder than the user's, silently. It is said once
        // there is a log to say it in: the log's own folder is looked up before.
        static std::mutex lock;
        static std::set<std::string> said;
        const std::lock_guard<std::mutex> hold (lock);
        bool has_log = false;
        {
            const juce::ScopedLock hold_logger (logger_lock());
            has_log = juce::Logger::getCurrentLogger() != nullptr;
        }

        if (has_log && said.insert (variable).second)
            log_line (juce::String ("[boot] ") + variable + " " + fault + "; ~/" + fallback + " is used instead");
    }

    const auto home = user_home_folder();

    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile (fallback);
}
} // namespace sonvella
