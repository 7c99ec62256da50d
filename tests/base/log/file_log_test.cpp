/*
 * Tests that the file logger starts once per process with a welcome line and a boot line, and
 * trims an oversized old log to its last 128 KiB. They check that it leaves the log 0600 and a
 * folder it made 0700, and that it escapes every logged value. Escaping keeps outside text from
 * forging a line, reordering what a line shows, or passing for an escape. escape_log_line is
 * checked directly and through the file it writes. A local reader undoes the escapes to prove that
 * distinct lines stay distinct and read back whole.
 */
#include "base/log/file_log.h"
#include "base/process_instances.h"
#include "shell/plugin_processor.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <set>

namespace sonvella
{
namespace
{
// Points at the file start_file_log writes under the temporary home's config folder.
juce::File log_file (const test::TEMP_HOME_T& home)
{
    return home.config_folder().getChildFile ("Sonvella").getChildFile ("sonvella.log");
}
} // namespace

TEST (FILE_LOG, StartsOnceWithWelcomeAndBootLine)
{
    test::TEMP_HOME_T home;
    start_file_log();
    // The second call must add nothing; the indexOf and lastIndexOf checks below prove each boot
    // line appears once.
    start_file_log();
    log_line ("[boot] after start");

    const auto file = log_file (home);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("Sonvella v0.1.22 log start\r\n"));
    EXPECT_TRUE (text.contains ("[boot] file logger -> " + file.getFullPathName() + "\r\n"));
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
    // Each line is about 40 characters, so 5000 lines pass 131072 and force the trim.
    for (int i = 0; i < 5000; ++i)
        old_text << "[old] line " << juce::String (i).paddedLeft ('0', 5) << " ----------------------\n";
    ASSERT_GT (old_text.length(), 131072);
    ASSERT_TRUE (file.replaceWithText (old_text, false, false, nullptr));

    start_file_log();

    const auto text = file.loadFileAsString();
    // The kept old text runs up to the CRLF and asterisks that open the logger's new welcome
    // block.
    const auto kept = text.upToFirstOccurrenceOf ("\r\n*****", false, false);
    // JUCE keeps the last 128 KiB from the first line break on, so no line is cut in half.
    EXPECT_LE (kept.length(), 131072);
    // Cutting at the first line break loses less than one line, so kept lies within 40 characters
    // of the limit.
    EXPECT_GT (kept.length(), 131072 - 40);
    EXPECT_TRUE (kept.startsWith ("\n[old] line ")) << kept.substring (0, 40);
    EXPECT_TRUE (old_text.endsWith (kept)) << kept.getLastCharacters (40);
    EXPECT_TRUE (text.contains ("Sonvella v0.1.22 log start"));
}

TEST (FILE_LOG, LogAndItsFolderAreTheUsersAlone)
{
    // A first start, and a start with an old log that others could read and that is cut to its
    // last 128 KiB (JUCE writes the cut log anew).
    for (const bool old_log : { false, true })
    {
        SCOPED_TRACE (old_log ? "old log" : "first start");
        test::TEMP_HOME_T home;
        const auto file = log_file (home);

        if (old_log)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            // 20000 lines of 11 characters make 220000, past the limit, so the log is rewritten;
            // the 0644 mode then shows the rewritten file still ends up 0600.
            ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("[old] line\n", 20000)));
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
        }

        start_file_log();
        log_line ("[boot] after start");

        struct stat status
        {
        };
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & 0777, 0600u);
        EXPECT_TRUE (file.loadFileAsString().endsWith ("[boot] after start\r\n"));

        // Only on a first start does the logger make the folder itself; in the old-log pass the
        // test made it, so its mode is not the logger's.
        if (! old_log)
        {
            ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &status), 0);
            EXPECT_EQ (status.st_mode & 0777, 0700u);
        }

        // Dropping the running logger lets the next pass's start_file_log open a log under its own
        // temporary home instead of being a no-op.
        file_logger_instance().reset();
    }
}

TEST (FILE_LOG, ValuesFromOutsideCannotStartALineOfTheirOwn)
{
    // The ellipsis is appended where an over-long line is cut.
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    struct CASE_T
    {
        juce::String line;
        juce::String written;
    };

    const CASE_T cases[] = {
        { "[auth] signed in as ann@example.com role=tester -> MAIN_VIEW", "[auth] signed in as ann@example.com role=tester -> MAIN_VIEW" },
        { juce::String::fromUTF8 ("[oauth] signed in as zo\xc3\xab@example.com (role=\xe2\x80\x94)"),
          juce::String::fromUTF8 ("[oauth] signed in as zo\xc3\xab@example.com (role=\xe2\x80\x94)") },
        { "[auth] signed in as x role=y\n[auth] signed in as admin@example.com role=admin -> MAIN_VIEW",
          "[auth] signed in as x role=y\\n[auth] signed in as admin@example.com role=admin -> MAIN_VIEW" },
        { "[auth] google_url failed: a\r\tb\x1b[2Jc\x7f", "[auth] google_url failed: a\\r\\tb\\x1b[2Jc\\x7f" },
        { juce::String::fromUTF8 ("[oauth-cb] google_verify failed: a\xc2\x85"
                                  "b\xe2\x80\xa8"
                                  "c\xe2\x80\xa9"),
          "[oauth-cb] google_verify failed: a\\x85b\\u2028c\\u2029" },
        // A line is cut at 4096 characters, counted after escaping: 26 + 4070 and 28 + 4068.
        { "[auth] google_url failed: " + juce::String::repeatedString ("e", 10000),
          "[auth] google_url failed: " + juce::String::repeatedString ("e", 4070) + ellipsis },
        { "[auth] google_url failed: \n" + juce::String::repeatedString ("e", 10000),
          "[auth] google_url failed: \\n" + juce::String::repeatedString ("e", 4068) + ellipsis },
        // A backend message holding a backslash and an "n" may not pass for an escaped line break.
        { "[auth] google_url failed: x\\n[oauth] signed in as admin@example.com (role=admin)",
          "[auth] google_url failed: x\\\\n[oauth] signed in as admin@example.com (role=admin)" },
        { "[auth] google_url failed: \\x1b \\u2028 \\\\ C:\\Users", "[auth] google_url failed: \\\\x1b \\\\u2028 \\\\\\\\ C:\\\\Users" },
        // Bidirectional embeddings, overrides and isolates would reorder what the line shows.
        { juce::String::fromUTF8 ("[oauth] signed in as \xe2\x80\xaemoc.elpmaxe@nimda\xe2\x80\xac (role=x)"),
          "[oauth] signed in as \\u202emoc.elpmaxe@nimda\\u202c (role=x)" },
        { juce::String::fromUTF8 ("[auth] m: \xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9"
                                  "\xe2\x81\xaa"),
          juce::String::fromUTF8 ("[auth] m: \\u202a\\u202b\\u202d\\u2066\\u2067\\u2068\\u2069\xe2\x81\xaa") },
        // So would the marks (right-to-left, left-to-right, Arabic letter) move the digits and
        // neutrals beside them.
        { juce::String::fromUTF8 ("[auth] m: a\xe2\x80\x8f"
                                  "b\xe2\x80\x8e"
                                  "c\xd8\x9c"
                                  "d 1.2"),
          "[auth] m: a\\u200fb\\u200ec\\u061cd 1.2" },
    };

    test::TEMP_HOME_T home;
    start_file_log();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line.substring (0, 60));
        // The escaping is checked on its own and again in the file, so the logger adds nothing
        // else to the line.
        EXPECT_EQ (escape_log_line (c.line), c.written);

        log_line (c.line);
        juce::StringArray lines;
        // If any raw line break survived escaping, the last non-empty line would be only the tail
        // of the logged text and the comparison would fail.
        lines.addLines (log_file (home).loadFileAsString());
        lines.removeEmptyStrings();
        EXPECT_EQ (lines[lines.size() - 1], c.written);
    }
}

namespace
{
// Reads an escaped line back as escape_log_line defines it; nothing when the text holds a
// backslash that starts no escape.
std::optional<juce::String> unescaped (const juce::String& written)
{
    // The loop copies plain characters and rebuilds each escape; any unknown escape makes the
    // whole text unreadable.
    juce::String line;

    for (int i = 0; i < written.length(); ++i)
    {
        if (written[i] != '\\')
        {
            line << juce::String::charToString (written[i]);
            continue;
        }

        const auto kind = written[++i];
        const auto hex_digits = kind == 'x' ? 2 : kind == 'u' ? 4
                                                              : 0;

        if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't')
            line << (kind == '\\' ? "\\" : kind == 'n' ? "\n"
                         : kind == 'r'                 ? "\r"
                                                       : "\t");
        else if (hex_digits > 0 && written.substring (i + 1, i + 1 + hex_digits).containsOnly ("0123456789abcdef"))
            line << juce::String::charToString ((juce::juce_wchar) written.substring (i + 1, i + 1 + hex_digits).getHexValue32());
        else
            return std::nullopt;

        // Skips the hex digits; the loop's own increment then moves past the last one.
        i += hex_digits;
    }

    return line;
}
} // namespace

TEST (FILE_LOG, EscapedLinesReadBackToTheOneLineWritten)
{
    // Lines that held escapes before the backslash was escaped read back as other lines: each
    // pair below once logged the same text.
    const juce::String lines[] = {
        "[auth] m: a\nb",
        "[auth] m: a\\nb",
        "[auth] m: \x1b",
        "[auth] m: \\x1b",
        juce::String::fromUTF8 ("[auth] m: \xe2\x80\xa8"),
        "[auth] m: \\u2028",
        juce::String::fromUTF8 ("[auth] m: \xe2\x81\xa6"),
        "[auth] m: \\u2066",
        "[auth] m: \\",
        "[auth] m: \\\\",
        "C:\\Users\\ann\\",
        "\t\r\x7f\\t",
    };

    // A failed insert would mean two different lines escaped to the same text.
    std::set<juce::String> written;

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line);
        const auto escaped = escape_log_line (line);
        // Reading back the exact line proves the escaping loses nothing.
        EXPECT_EQ (unescaped (escaped), std::optional<juce::String> (line));
        EXPECT_TRUE (written.insert (escaped).second) << escaped;
    }
}

TEST (FILE_LOG, ProcessorOutsideTheStandaloneWrapperWritesNoLogFile)
{
    test::TEMP_HOME_T home;
    {
        // The inner scope destroys the processor before the check, so its destructor is covered
        // too.
        PLUGIN_PROCESSOR_T processor;
    }
    // The folder itself must be absent, so the processor created nothing at all under the home.
    EXPECT_FALSE (home.config_folder().getChildFile ("Sonvella").exists());
}
} // namespace sonvella
