/*
 * Tests that the file logger starts at most once per process and writes a welcome line and a boot
 * line naming its own path. They also check that an oversized old log is trimmed to its tail
 * before new lines follow, and that building and destroying the plugin processor alone creates no
 * log folder. Each test runs under a TEMP_HOME_T, whose config folder holds the log.
 */
#include "base/file_log.h"
#include "shell/plugin_processor.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace sonvella
{
namespace
{
// Points at the file start_file_log writes under the temporary home's config folder, so each check
// reads the logger's real output.
juce::File log_file (const test::TEMP_HOME_T& home)
{
    return home.config_folder().getChildFile ("Sonvella").getChildFile ("sonvella.log");
}
} // namespace

TEST (FILE_LOG, StartsOnceWithWelcomeAndBootLine)
{
    test::TEMP_HOME_T home;
    start_file_log();
    // The second call must add nothing: the indexOf and lastIndexOf checks below prove the welcome
    // and boot lines each appear once.
    start_file_log();
    log_line ("[boot] after start");

    const auto file = log_file (home);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("Sonvella v0.1.22 log start\r\n"));
    EXPECT_TRUE (text.contains ("[boot] file logger -> " + file.getFullPathName() + "\r\n"));
    // The line logged after the start must land in the same file, last, with the CRLF ending the
    // logger writes.
    EXPECT_TRUE (text.endsWith ("[boot] after start\r\n"));
    EXPECT_EQ (text.indexOf ("log start"), text.lastIndexOf ("log start"));
    EXPECT_EQ (text.indexOf ("[boot] file logger"), text.lastIndexOf ("[boot] file logger"));
}

TEST (FILE_LOG, OversizedLogIsCutToItsLast128KiB)
{
    test::TEMP_HOME_T home;
    const auto file = log_file (home);
    ASSERT_TRUE (file.create());

    juce::String old_text;
    // Each line is about 40 characters, so 5000 of them run well past the 131072-character limit
    // and force the trim.
    for (int i = 0; i < 5000; ++i)
        old_text << "[old] line " << juce::String (i).paddedLeft ('0', 5) << " ----------------------\n";
    ASSERT_GT (old_text.length(), 131072);
    ASSERT_TRUE (file.replaceWithText (old_text, false, false, nullptr));

    start_file_log();

    const auto text = file.loadFileAsString();
    // The trimmed old text ends where a CRLF and a run of asterisks open the logger's new welcome
    // block.
    const auto kept = text.upToFirstOccurrenceOf ("\r\n*****", false, false);
    // JUCE keeps the last 128 KiB from the first line break on, so no line is cut in half.
    EXPECT_LE (kept.length(), 131072);
    // Cutting at the first line break drops less than one 40-character line, so what is kept stays
    // within one line of the limit.
    EXPECT_GT (kept.length(), 131072 - 40);
    EXPECT_TRUE (kept.startsWith ("\n[old] line ")) << kept.substring (0, 40);
    EXPECT_TRUE (old_text.endsWith (kept)) << kept.getLastCharacters (40);
    EXPECT_TRUE (text.contains ("Sonvella v0.1.22 log start"));
}

TEST (FILE_LOG, ProcessorOutsideTheStandaloneWrapperWritesNoLogFile)
{
    test::TEMP_HOME_T home;
    {
        // The inner scope destroys the processor before the check, so its destructor is covered
        // too.
        PLUGIN_PROCESSOR_T processor;
    }
    EXPECT_FALSE (home.config_folder().getChildFile ("Sonvella").exists());
}
} // namespace sonvella
