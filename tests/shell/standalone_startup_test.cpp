#include "shell/standalone_startup.h"

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_session.h"
#include "base/log/file_log.h"
#include "base/log/file_logger.h"
#include "base/process_instances.h"
#include "flow/app_context.h"
#include "flow/signin/google_signin_states.h"
#include "platform/menus/main_menu_bar.h"
#include "platform/updates/updater_interface.h"
#include "platform/url_scheme/url_scheme_interface.h"
#include "shell/plugin_processor.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sonvella
{
namespace
{
std::unique_ptr<PLUGIN_PROCESSOR_T> make_standalone_processor (BACKEND_LINK_T backend_link = {})
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<PLUGIN_PROCESSOR_T> (std::move (backend_link));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

int count_lines_containing (const juce::File& log_file, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (log_file.loadFileAsString());
    int count = 0;

    for (const auto& line : lines)
        count += line.contains (text) ? 1 : 0;

    return count;
}

// Stands in for the platform's handler, as if the program had been started by a link.
struct LINK_ON_COMMAND_LINE_T final : public URL_SCHEME_INTERFACE_T
{
    void start (std::function<void (const juce::String&)> on_url) override
    {
        ++starts;
        on_url ("sonvella://auth/google?code=c-secret&state=s1");
    }

    int starts = 0;
};
} // namespace

TEST (STANDALONE_STARTUP, ProcessWideInstancesAreMadeOnceAndTheMenuModelPerProcessor)
{
    test::TEMP_HOME_T home;
    const auto desktop_entries = home.folder.getChildFile (".local/share/applications");

    auto first = make_standalone_processor();
    // The window, built after the processor, takes the dark background.
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
               juce::Colour (0xff111418));
    ASSERT_NE (file_logger_instance(), nullptr);
    ASSERT_NE (updater_instance(), nullptr);
    EXPECT_TRUE (updater_instance()->is_initialised());
    ASSERT_NE (url_scheme_handler_instance(), nullptr);
    ASSERT_NE (main_menu_bar_instance(), nullptr);
    EXPECT_EQ (desktop_entries.getNumberOfChildFiles (juce::File::findFiles, "*.desktop"), 1);

    const auto* logger = file_logger_instance().get();
    const auto* updater = updater_instance().get();
    const auto* handler = url_scheme_handler_instance().get();
    const auto log_file = file_logger_instance()->log_file();

    first.reset();
    EXPECT_EQ (main_menu_bar_instance(), nullptr);
    EXPECT_EQ (file_logger_instance().get(), logger);

    // The wrapper re-creating its processor: the handler starts again (the registration is written
    // again), a new menu model is made, nothing else is.
    desktop_entries.deleteRecursively();
    auto second = make_standalone_processor();
    EXPECT_EQ (file_logger_instance().get(), logger);
    EXPECT_EQ (updater_instance().get(), updater);
    EXPECT_EQ (url_scheme_handler_instance().get(), handler);
    EXPECT_NE (main_menu_bar_instance(), nullptr);
    EXPECT_EQ (desktop_entries.getNumberOfChildFiles (juce::File::findFiles, "*.desktop"), 1);

    EXPECT_EQ (count_lines_containing (log_file, "Sonvella v0.1.22 log start"), 1);
    EXPECT_EQ (count_lines_containing (log_file, "[winsparkle] initialised + DSA pub key set + callbacks wired, appcast: "), 1);
}

TEST (STANDALONE_STARTUP, EveryProcessorHandsTheStartupLinkToItsOwnContext)
{
    test::TEMP_HOME_T home;
    test::LOOPBACK_SERVER_T server ([] (const test::RECEIVED_REQUEST_T&) {
        return test::REPLY_T { 200, "application/json", R"({"token": "t", "role": "artist", "email": "ada@example.com"})" };
    });

    auto* handler = new LINK_ON_COMMAND_LINE_T();
    url_scheme_handler_instance().reset (handler);

    for (int round = 1; round <= 2; ++round)
    {
        // The link finishes a sign-in this program started.
        remember_google_signin_state ("s1");
        auto processor = make_standalone_processor (BACKEND_LINK_T { AUTH_API_T { server.base_url() } });
        EXPECT_EQ (handler->starts, round);
        ASSERT_TRUE (server.wait_for_requests ((size_t) round));

        auto& context = processor->context;
        ASSERT_TRUE (test::run_until ([&] { return context.current_state.load() == 0 && context.signed_in.load(); }));
    }

    const auto log_file = file_logger_instance()->log_file();
    EXPECT_EQ (count_lines_containing (log_file, "[url_scheme] received: sonvella://auth/google?code=REDACTED&state=s1"), 2);
    EXPECT_EQ (count_lines_containing (log_file, "c-secret"), 0);
}

TEST (STANDALONE_STARTUP, WithoutAUsableHomeNoFileIsWrittenAndOneLineSaysSo)
{
    test::TEMP_HOME_T home;
    const auto working = home.folder.getChildFile ("working");
    ASSERT_TRUE (working.createDirectory());
    const auto previous_folder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (working.setAsCurrentWorkingDirectory());
    // With HOME empty, JUCE's own folders would be under "/": they must not appear there.
    const juce::File root_config ("/.config");
    const auto root_config_existed = root_config.exists();
    // A Latin-1 home folder that exists: read as UTF-8 its name is another one.
    const auto latin1_home = home.folder.getFullPathName().toStdString() + "/jos\xe9";
    ASSERT_EQ (::mkdir (latin1_home.c_str(), 0700), 0);
    test::LOG_CAPTURE_T log;

    // The Latin-1 home first: the desktop's libraries (a program JUCE starts to ask for the display
    // scale) rightly keep their caches in it, as they take HOME as bytes, and they do so once. The
    // program itself removes an empty or relative HOME at start, before anything runs; here it is
    // set later, so those libraries must have had their turn.
    for (const auto& value : { latin1_home, std::string(), std::string ("relative/home") })
    {
        SCOPED_TRACE (value);
        ::setenv ("HOME", value.c_str(), 1);

        // The program starts as always; a sign-in then lives in memory only.
        auto processor = make_standalone_processor();
        save_session (auth_session(), "tok", "ann@example.com", "tester", 0);
        remember_google_signin_state ("s1");

        EXPECT_EQ (file_logger_instance(), nullptr);
        EXPECT_TRUE (session_is_valid (auth_session()));
        EXPECT_EQ (take_google_signin_state ("s1"), NO_STATES_FILE);
        EXPECT_EQ (working.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
        EXPECT_EQ (root_config.exists(), root_config_existed);
    }

    // Said once, for the first start; nothing of the program's was saved in the Latin-1 folder
    // or beside it, under a name its bytes were misread as.
    EXPECT_EQ (log.lines_starting_with ("[boot] "),
               juce::StringArray ("[boot] no usable home folder (HOME is not UTF-8 text): no log file, no stored session, "
                                  "no sonvella:// registration"));
    EXPECT_EQ (log.count_starting_with ("[url_scheme] "), 0);
    EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);

    for (const auto* ours : { "/.config/Sonvella", "/.local/share/applications" })
    {
        struct stat info
        {
        };
        EXPECT_NE (::stat ((latin1_home + ours).c_str(), &info), 0) << ours;
    }

    ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    previous_folder.setAsCurrentWorkingDirectory();
}

TEST (STANDALONE_STARTUP, OutsideTheStandaloneWrapperNothingIsMade)
{
    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    // Nor is the framework's look-and-feel touched, whose first use starts the framework's desktop
    // (a display connection, the desktop's scale asked of its settings programs): the editor's
    // holder gives it the dark background as an editor is made.
    const auto background = [] { return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId); };
    EXPECT_NE (background(), juce::Colour (0xff111418));
    // The editor's view looks for a stored session as it opens: finding none leaves no folder.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_EQ (background(), juce::Colour (0xff111418));

    EXPECT_EQ (file_logger_instance(), nullptr);
    EXPECT_EQ (updater_instance(), nullptr);
    EXPECT_EQ (url_scheme_handler_instance(), nullptr);
    EXPECT_EQ (main_menu_bar_instance(), nullptr);
    EXPECT_FALSE (home.folder.getChildFile (".local/share/applications").exists());
    EXPECT_FALSE (home.folder.getChildFile (".config/Sonvella").exists());
}

TEST (STANDALONE_STARTUP, WindowGetsTheMenuBarAndLosesItWhenTheProcessorGoes)
{
    test::TEMP_HOME_T home;
    auto processor = make_standalone_processor();

    // Laid out as the stand-alone wrapper does it: the editor inside the window's content.
    juce::DocumentWindow window ("Sonvella", juce::Colours::black, juce::DocumentWindow::allButtons);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    juce::Component content;
    content.setSize (1280, 720);
    content.addAndMakeVisible (editor.get());
    window.setContentNonOwned (&content, false);

    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff111418));
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getModel(), get_main_menu_bar());
    EXPECT_EQ (bar->getHeight(), 24);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 640);
    EXPECT_EQ (window.getConstrainer()->getMaximumHeight(), 3072);

    // As the wrapper shuts down: the editor goes, then the processor, while its window still shows
    // the menu bar; the window drops the bar first. (An editor never outlives its processor: its
    // view reads the processor's context.)
    content.removeChildComponent (editor.get());
    editor.reset();
    ASSERT_NE (window.getMenuBarComponent(), nullptr);
    processor.reset();
    EXPECT_EQ (main_menu_bar_instance(), nullptr);
    EXPECT_EQ (window.getMenuBarComponent(), nullptr);

    // The window keeps working without it.
    window.setSize (900, 600);
    test::drain_messages();
    window.clearContentComponent();
    content.removeAllChildren();
}
} // namespace sonvella
