// The home folder and the folders of the program's files from any values of HOME, XDG_CONFIG_HOME
// and XDG_DATA_HOME (the input's layout: support/home_variables.h). Every folder given back is an
// absolute path the framework keeps as it is, so the kernel and the framework read the same
// folder; one that comes from a variable is that variable's text (less one trailing slash), never
// a folder the framework made of it, such as the working folder; nothing is given back for a HOME
// that the framework would misread. Nothing is created.
#include "base/files/home_folder.h"

#include "support/home_variables.h"

#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <optional>

using namespace sonvella;

FUZZ_ENVIRONMENT()

namespace
{
// The text of a variable as a folder: without its one trailing slash (the framework drops it).
juce::String as_folder (const char* value)
{
    auto text = juce::String::fromUTF8 (value);
    return text.length() > 1 && text.endsWithChar ('/') ? text.dropLastCharacters (1) : text;
}

void check_folder (const juce::File& folder, const char* what)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty())
        return;

    FUZZ_CHECK (path.startsWithChar ('/'), juce::String (what) + " is relative: " + path.quoted());
    FUZZ_CHECK (juce::File (path).getFullPathName() == path, juce::String (what) + " is read as another path: " + path.quoted());
    FUZZ_CHECK (! path.contains ("/./") && ! path.contains ("/../") && ! path.endsWith ("/.") && ! path.endsWith ("/..")
                    && ! path.contains ("//"),
                juce::String (what) + " holds dots or doubled slashes: " + path.quoted());
}

// A variable's folder: its own text when that is taken, else `fallback` under the home folder.
void check_variable_folder (const juce::File& folder, const char* variable, const juce::File& home, const char* fallback)
{
    check_folder (folder, variable);
    const auto* value = std::getenv (variable);
    const auto path = folder.getFullPathName();
    const auto under_home = home.getFullPathName().isEmpty() ? juce::String() : home.getChildFile (fallback).getFullPathName();

    FUZZ_CHECK (path == under_home || (value != nullptr && path == as_folder (value)),
                juce::String (variable) + " gave " + path.quoted() + ", home " + home.getFullPathName().quoted());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const test::SCOPED_HOME_VARIABLES_T variables (fuzz::bytes_of (data, size));

    const auto home = user_home_folder();
    check_folder (home, "HOME");
    FUZZ_CHECK (home.getFullPathName().isEmpty() != home_folder_problem().isEmpty(),
                "a home folder " + home.getFullPathName().quoted() + " and a problem " + home_folder_problem().quoted());

    if (const auto* value = std::getenv ("HOME"); value != nullptr && home.getFullPathName().isNotEmpty())
        FUZZ_CHECK (home.getFullPathName() == as_folder (value), "HOME became " + home.getFullPathName().quoted());

    check_variable_folder (user_app_data_directory(), "XDG_CONFIG_HOME", home, ".config");
    check_variable_folder (xdg_base_folder ("XDG_DATA_HOME", ".local/share"), "XDG_DATA_HOME", home, ".local/share");

    // The framework's own look-up is asked only with a sound home.
    const auto earlier = earlier_app_data_directory();
    check_folder (earlier, "the earlier application-data folder");
    FUZZ_CHECK (earlier.getFullPathName().isEmpty() || home.getFullPathName().isNotEmpty(), "an earlier folder without a home");

    // With a home (and no desktop folder list there to name it otherwise), the framework's folder is
    // ~/.config: it is found whenever it is another folder than today's.
    if (home.getFullPathName().isNotEmpty() && ! home.getChildFile (".config/user-dirs.dirs").exists())
        FUZZ_CHECK (earlier.getFullPathName().isEmpty() == (user_app_data_directory() == home.getChildFile (".config")),
                    "the earlier folder " + earlier.getFullPathName().quoted() + " beside " + user_app_data_directory().getFullPathName().quoted());
    return 0;
}
