// Every input in platform/fixtures/fuzz_findings (found by fuzzing the readers of outside input;
// its README says what each did to the program) is sent down the path it reached, and each one must
// be refused cleanly: a failure result, a log line at most, nothing stored, and no crash, hang or
// secret in the log. The whole table runs on a thread with a small stack, as the request and update
// threads are.
#include "backend/auth/auth_session.h"
#include "backend/http/http_json_request.h"
#include "base/files/home_folder.h"
#include "base/log/file_log.h"
#include "base/text/deep_link.h"
#include "base/text/strict_json.h"
#include "flow/signin/google_signin.h"
#include "platform/browser/external_url.h"
#include "platform/updates/linux/update_library/feed_address.h"
#include "platform/updates/linux/update_library/update_check.h"
#include "platform/url_scheme/linux/url_scheme_handler_linux.h"
#include "platform/url_scheme/startup_url.h"
#include "view/design/design_parser.h"

#include "platform/fixtures/appcast_feed.h"
#include "support/home_variables.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <map>

namespace sonvella
{
namespace
{
const juce::File FINDINGS = juce::File (SONVELLA_SOURCE_DIR).getChildFile ("tests/platform/fixtures/fuzz_findings");

// A thread of a quarter of the 1 MB default stack of a Windows thread: every row must fit.
constexpr size_t SMALL_STACK_BYTES = 256 * 1024;

enum PATH_E : int
{
    // A backend reply body (POST), the stored session file, the design parser.
    JSON_TEXT,
    // An appcast served to an update check.
    APPCAST,
    // A version inside an appcast's enclosure.
    APPCAST_VERSION,
    // A link given as a command-line argument of a new process, and one that reached the link
    // handler as text made without the strict check.
    DEEP_LINK,
    // A command line of two quoted arguments, the program and the link.
    STARTUP_COMMAND_LINE,
    // An address in a reply (the Google page), in a redirect's Location header and in the feed.
    WEB_ADDRESS,
    // A value written to the log.
    LOG_LINE,
    // Values of HOME and the XDG folders (support/home_variables.h).
    HOME_VARIABLES,
};

struct ROW_T
{
    PATH_E path;
    // A piece of the refusal: the JSON check's message, the check's detail, the link expected, a
    // piece of the escaped log line, the folder of the program's files ("" for none).
    std::string expected;
};

// By file name (relative to the findings folder).
const std::map<std::string, ROW_T> ROWS = {
    { "B_json_minus_overread.json", { JSON_TEXT, "expected digit after '-'" } },
    { "F_dev_backend_f1.json", { JSON_TEXT, "surrogate" } },
    { "F_dev_backend_f2.json", { JSON_TEXT, "surrogate" } },
    { "F_dev_backend_f3.json", { JSON_TEXT, "surrogate" } },
    { "G_json_guard_bypass_depth_small.json", { JSON_TEXT, "not UTF-8 text" } },
    { "G_json_guard_bypass_stack_overflow.json", { JSON_TEXT, "not UTF-8 text" } },
    { "H_json_guard_bypass_nul_depth_small.json", { JSON_TEXT, "not UTF-8 text" } },
    { "H_json_guard_bypass_nul_stack_overflow.json", { JSON_TEXT, "not UTF-8 text" } },
    { "L_json_int64_overflow.json", { JSON_TEXT, "not UTF-8 text" } },
    { "L_json_int64_overflow_min.json", { JSON_TEXT, "a number out of range" } },
    { "L2_json_exponent_overflow_min.json", { JSON_TEXT, "a number out of range" } },
    { "O_json_guard_bypass_minus_quote_depth.json", { JSON_TEXT, "expected digit after '-'" } },
    { "O_json_guard_bypass_minus_quote_stack_overflow.json", { JSON_TEXT, "expected digit after '-'" } },

    { "A_appcast_trailing_lead_byte.bin", { APPCAST, "feed is not UTF-8 text" } },
    { "C_appcast_guard_bypass_depth_small.xml", { APPCAST, "feed is not UTF-8 text" } },
    { "C_appcast_guard_bypass_stack_overflow.xml", { APPCAST, "feed is not UTF-8 text" } },
    { "D_appcast_hex_entity_at_end.xml", { APPCAST, "feed is not well-formed XML" } },
    { "D_appcast_hex_entity_at_end_2.xml", { APPCAST, "feed is not well-formed XML" } },
    { "D_appcast_readEntity_overread.bin", { APPCAST, "feed is not UTF-8 text" } },
    { "I_appcast_fuzzer_found_nul_in_entity.bin", { APPCAST, "feed is not UTF-8 text" } },
    { "I_appcast_guard_bypass_nul_depth_small.xml", { APPCAST, "feed is not UTF-8 text" } },
    { "I_appcast_guard_bypass_nul_stack_overflow.xml", { APPCAST, "feed is not UTF-8 text" } },
    // Well-formed: read, with no release in it.
    { "K_appcast_hang_pi_in_item.xml", { APPCAST, "the feed has no release for linux" } },
    { "K_appcast_hang_processing_instruction_then_text.xml", { APPCAST, "feed has no <channel>" } },
    { "K_fuzzer_timeout_0726746145d8cc09b783deacf7715b352f25da64.xml", { APPCAST, "feed is not well-formed XML" } },
    { "K_fuzzer_timeout_0e1a4349eef980310ef2efbfdde8f4ee5faec914.xml", { APPCAST, "feed is not well-formed XML" } },
    { "K_fuzzer_timeout_56e22290ac5cb15813f6db296faccd23f834b685.xml", { APPCAST, "feed is not well-formed XML" } },
    { "M_appcast_guard_bypass_numeric_entity_1MiB_release_crash.xml", { APPCAST, "feed is not well-formed XML" } },
    { "M_appcast_guard_bypass_numeric_entity_stack_overflow.xml", { APPCAST, "feed is not well-formed XML" } },
    { "M_fuzzer_found_1.xml", { APPCAST, "feed is not well-formed XML" } },
    { "N_appcast_guard_bypass_named_entity_depth_small.xml", { APPCAST, "feed is not well-formed XML" } },
    { "N_appcast_guard_bypass_named_entity_stack_overflow.xml", { APPCAST, "feed is not well-formed XML" } },
    { "N_appcast_named_entity_1MiB_release_crash.xml", { APPCAST, "feed is not well-formed XML" } },
    { "N_fuzzer_found.xml", { APPCAST, "feed is not well-formed XML" } },
    { "P_appcast_guard_bypass_pi_depth_small.xml", { APPCAST, "feed is not well-formed XML" } },
    { "P_appcast_guard_bypass_pi_stack_overflow.xml", { APPCAST, "feed is not well-formed XML" } },
    { "P_fuzzer_found.xml", { APPCAST, "feed is not well-formed XML" } },

    { "R_version_compare_fuzzer_found.bin", { APPCAST_VERSION, "feed is not UTF-8 text" } },
    { "R_version_compare_truncated_utf8.bin", { APPCAST_VERSION, "feed is not UTF-8 text" } },

    { "E_deep_link_invalid_utf8.txt", { DEEP_LINK, "" } },
    { "E_deep_link_min.txt", { DEEP_LINK, "" } },
    { "E_startup_url_invalid_utf8.txt", { STARTUP_COMMAND_LINE, "sonvella://auth/google?cdeo=a b&state=1" } },
    { "E_startup_url_min.txt", { STARTUP_COMMAND_LINE, "sonvella://auth/google?code=abc&state=1" } },

    { "Q_web_address/crash-228daac61c8acf15d81a15e30798ffc453785711", { WEB_ADDRESS, "" } },
    { "Q_web_address/crash-24abf0e0f58bdf8ea2ce11bbfef6525822dfbba6", { WEB_ADDRESS, "" } },
    { "Q_web_address/crash-2e99e527716dd9757466f1369a3f2c36de708c2d", { WEB_ADDRESS, "" } },

    { "W_log_bidi_marks.txt", { LOG_LINE, "a\\u200fb\\u200ec\\u061cd" } },
    { "W_log_bidi_mark_fuzzer_found.txt", { LOG_LINE, "aaa\\u061caaa" } },

    { "X_home_dotdot_tilde_stack_overflow.bin", { HOME_VARIABLES, "" } },
    { "X_home_dots_working_folder.bin", { HOME_VARIABLES, "" } },
    { "X_home_double_slash_dotdot_other_folder.bin", { HOME_VARIABLES, "" } },
    { "X_xdg_config_home_dotdot_working_folder.bin", { HOME_VARIABLES, "/home/user/.config/Sonvella" } },
    { "Y_home_root_fuzzer_found.bin", { HOME_VARIABLES, "/Sonvella" } },
    { "Y_home_root_xdg_earlier_folder_refused.bin", { HOME_VARIABLES, "/x/Sonvella" } },
};

std::string read_bytes (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Text made from bytes the way the framework does when nobody checks them first.
juce::String lenient_text (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// Text made from bytes taken one character per byte, as the framework reads header lines.
juce::String latin1_text (const std::string& bytes)
{
    return juce::String (bytes.data(), bytes.size());
}

// Runs `rows` on a thread with a small stack.
class TABLE_THREAD_T final : public juce::Thread
{
public:
    explicit TABLE_THREAD_T (std::function<void()> rows_to_run)
        : juce::Thread ("fuzz findings", SMALL_STACK_BYTES),
          rows (std::move (rows_to_run))
    {
    }

    void run() override { rows(); }

private:
    const std::function<void()> rows;
};

class FUZZ_FINDINGS : public ::testing::Test
{
protected:
    test::TEMP_HOME_T home;
    test::LOG_CAPTURE_T log;

    // What the backend stand-in answers with.
    std::mutex lock;
    std::string reply_body;
    test::LOOPBACK_SERVER_T backend { [this] (const test::RECEIVED_REQUEST_T&) {
        const std::lock_guard<std::mutex> hold (lock);
        return test::REPLY_T { 200, "application/json", reply_body };
    } };
    test::FEED_SERVER_T feed;

    void answer_with (const std::string& body)
    {
        const std::lock_guard<std::mutex> hold (lock);
        reply_body = body;
    }

    void expect_no_log_line_contains (const juce::String& text)
    {
        for (const auto& line : log.lines())
            EXPECT_FALSE (line.contains (text)) << line;
    }

    void json_text (const std::string& bytes, const ROW_T& row)
    {
        // The strict check names what is wrong.
        const auto checked = check_strict_json (bytes.data(), bytes.size());
        EXPECT_TRUE (checked.failed() && checked.getErrorMessage().contains (row.expected)) << checked.getErrorMessage();

        // A reply body: the request succeeds, its body is no JSON.
        answer_with (bytes);
        const auto reply = post_json (backend.base_url() + "/launch/auth/google/url", "{}");
        EXPECT_TRUE (reply.ok);
        EXPECT_TRUE (reply.json.isVoid());

        // The stored session: nothing is loaded.
        ASSERT_TRUE (session_file().replaceWithData (bytes.data(), bytes.size()));
        AUTH_SESSION_T session;
        session.access_token = "stale";
        load_session (session);
        EXPECT_TRUE (session.access_token.isEmpty());

        // The design parser, given the bytes as text made without a check: one parse-failed line.
        log.clear();
        EXPECT_FALSE (parse_figma_json (lenient_text (bytes)).has_value());
        EXPECT_EQ (log.count_starting_with ("[figma_parser] JSON parse failed: "), 1);
    }

    void appcast (const std::string& bytes, const ROW_T& row)
    {
        feed.serve (200, bytes);
        APPCAST_FETCHER_T fetcher;
        const auto outcome = run_update_check (feed.url(), "0.1.22", fetcher);
        EXPECT_NE (outcome.kind, CHECK_FOUND_UPDATE);
        EXPECT_TRUE (outcome.detail.startsWith (row.expected)) << outcome.detail;
    }

    void deep_link (const std::string& bytes)
    {
        const auto secret_values = parse_query (lenient_text (bytes));
        EXPECT_EQ (secret_values.size(), 0);

        // As the argument of a new process: left out, so no link arrives.
        const auto arguments = "/opt/Sonvella" + std::string (1, '\0') + bytes + std::string (1, '\0');
        const auto command_line = command_line_from_process_arguments (juce::MemoryBlock (arguments.data(), arguments.size()));
        int delivered = 0;
        deliver_startup_url (command_line, [&delivered] (const juce::String&) { ++delivered; });
        EXPECT_EQ (delivered, 0);

        // As text made without the check, at the link handler: logged without its text, not read.
        handle_deep_link (nullptr, lenient_text (bytes));
        EXPECT_EQ (redact_deep_link (lenient_text (bytes)), "(a link that is not UTF-8 text)");
        expect_no_log_line_contains ("SECRET");
        expect_no_log_line_contains ("ode=");
    }

    void startup_command_line (const std::string& bytes, const ROW_T& row)
    {
        // The Windows-shaped command line "<program>" "<link>" as a process's two arguments.
        const auto between = bytes.find ("\" \"");
        ASSERT_NE (between, std::string::npos);
        const auto program = bytes.substr (1, between - 1);
        const auto link = bytes.substr (between + 3, bytes.size() - between - 4);
        const auto arguments = program + std::string (1, '\0') + link + std::string (1, '\0');

        // The program's argument is left out; the link arrives exactly as its argument holds it.
        juce::StringArray delivered;
        deliver_startup_url (command_line_from_process_arguments (juce::MemoryBlock (arguments.data(), arguments.size())),
                             [&delivered] (const juce::String& url) { delivered.add (url); });
        EXPECT_EQ (delivered, juce::StringArray (juce::String (row.expected)));

        // The same command line as one text made without the check: refused whole, never cut.
        delivered.clear();
        deliver_startup_url (lenient_text (bytes), [&delivered] (const juce::String& url) { delivered.add (url); });
        EXPECT_TRUE (delivered.isEmpty());
        EXPECT_EQ (log.count_starting_with ("[url_scheme] the command line is not UTF-8 text"), 1);
    }

    void web_address (const std::string& bytes)
    {
        // In a reply (the Google page's address): the body is not text, so no address is read.
        answer_with ("{\"auth_url\":\"" + bytes + "\",\"state\":\"s\"}");
        EXPECT_TRUE (post_json (backend.base_url() + "/launch/auth/google/url", "{}").json.isVoid());

        // In a Location header, read one character per byte, and as text made without a check.
        for (const auto& address : { latin1_text (bytes), lenient_text (bytes) })
        {
            EXPECT_FALSE (split_web_address (address).has_value());
            EXPECT_FALSE (is_openable_external_url (address));
            EXPECT_NE (feed_address_refusal (address, feed.url()), "");
        }

        // In the feed, as a release's download page: the feed is not text.
        feed.serve (200, test::appcast ("<item><link>" + bytes + "</link><enclosure sparkle:os=\"linux\" sparkle:version=\"9\"/></item>"));
        APPCAST_FETCHER_T fetcher;
        EXPECT_EQ (run_update_check (feed.url(), "0.1.22", fetcher).detail, "feed is not UTF-8 text");
    }

    void log_value (const std::string& bytes, const ROW_T& row)
    {
        // Escaped into one line of plain characters, whichever way a viewer orders text.
        const auto line = "[auth] m: " + juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        const auto escaped = escape_log_line (line);
        EXPECT_TRUE (escaped.contains (row.expected)) << escaped.substring (0, 200);

        for (const auto c : { 0x061c, 0x200e, 0x200f })
            EXPECT_LT (escaped.indexOfChar ((juce::juce_wchar) c), 0);

        log_line (line);
        EXPECT_EQ (log.lines()[log.lines().size() - 1], escaped);
    }

    void home_variables (const std::string& bytes, const ROW_T& row)
    {
        // The program's files go where the row says, or nowhere: never into the working folder,
        // which the framework would make of these values.
        const test::SCOPED_HOME_VARIABLES_T variables (bytes);
        EXPECT_EQ (get_app_data_folder().getFullPathName().toStdString(), row.expected);
        EXPECT_EQ (user_home_folder().getFullPathName().isEmpty(), row.expected.empty());
        EXPECT_EQ (home_folder_problem().isNotEmpty(), row.expected.empty());

        // With a home, the folder earlier versions used is found whenever it is another folder
        // than today's: a session stored there is read and moved.
        if (const auto home = user_home_folder(); home.getFullPathName().isNotEmpty())
        {
            EXPECT_EQ (earlier_app_data_directory().getFullPathName().isEmpty(), user_app_data_directory() == home.getChildFile (".config"))
                << earlier_app_data_directory().getFullPathName();
        }
    }

    void run_row (const std::string& name, const ROW_T& row)
    {
        SCOPED_TRACE (name);
        const auto bytes = read_bytes (FINDINGS.getChildFile (name));
        ASSERT_FALSE (bytes.empty());

        switch (row.path)
        {
            case JSON_TEXT: json_text (bytes, row); break;
            case APPCAST: appcast (bytes, row); break;
            case DEEP_LINK: deep_link (bytes); break;
            case STARTUP_COMMAND_LINE: startup_command_line (bytes, row); break;
            case WEB_ADDRESS: web_address (bytes); break;
            case LOG_LINE: log_value (bytes, row); break;
            case HOME_VARIABLES: home_variables (bytes, row); break;

            case APPCAST_VERSION:
                appcast (test::appcast ("<item><enclosure sparkle:os=\"linux\" sparkle:version=\"" + bytes + "\" url=\"https://x\"/></item>"), row);
                break;
        }

        log.clear();
    }
};
} // namespace

TEST_F (FUZZ_FINDINGS, EveryFileHasARow)
{
    for (const auto& file : FINDINGS.findChildFiles (juce::File::findFiles, true))
    {
        const auto name = file.getRelativePathFrom (FINDINGS).toStdString();

        if (name != "README.md")
        {
            EXPECT_EQ (ROWS.count (name), 1u) << name;
        }
    }

    for (const auto& [name, row] : ROWS)
        EXPECT_TRUE (FINDINGS.getChildFile (name).existsAsFile()) << name;
}

TEST_F (FUZZ_FINDINGS, EachIsRefusedCleanlyOnASmallStack)
{
    TABLE_THREAD_T table ([this] {
        for (const auto& [name, row] : ROWS)
            run_row (name, row);
    });

    ASSERT_TRUE (table.startThread());
    ASSERT_TRUE (table.waitForThreadToExit (240000));
}
} // namespace sonvella
