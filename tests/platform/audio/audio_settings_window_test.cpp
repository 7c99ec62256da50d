/*
 * Checks the audio settings window in both of its shapes: with no stand-alone plug-in holder it
 * shows a centred notice label, and with a holder it shows a device selector bound to the holder's
 * device manager. Further tests cover the window's title-bar style, its centring on the display,
 * its resize limits, what the close button does, and the order of teardown. Each test builds its
 * own window, and the holder test also sets up a temporary home folder. It runs the message loop
 * dry after the window is gone so no queued work outlives the holder.
 */
#include "platform/audio/audio_settings_window.h"

#include "platform/audio/standalone_holder.h"
#include "support/message_loop.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace sonvella
{
// An empty fixture, so the tests share one suite name and run through the gtest fixture path.
class AUDIO_SETTINGS_WINDOW : public ::testing::Test
{
};

// The test process has no stand-alone plug-in holder, so the window carries the notice.
TEST_F (AUDIO_SETTINGS_WINDOW, WithoutHolderShowsTheCentredNoticeAt520x120)
{
    // Built while no StandalonePluginHolder instance exists, which is the case that selects the
    // notice.
    AUDIO_SETTINGS_WINDOW_T window;

    EXPECT_EQ (window.getName(), "Audio Settings");
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff555555));
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton,
               juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & (juce::ComponentPeer::windowHasMinimiseButton
                                                      | juce::ComponentPeer::windowHasMaximiseButton), 0);
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_FALSE (window.isVisible());

    auto* notice = dynamic_cast<juce::Label*> (window.getContentComponent());
    ASSERT_NE (notice, nullptr);
    // The window keeps its own pointer to the content as well as setting it as content, and the
    // two must be the same object.
    EXPECT_EQ (notice, window.content_component.get());
    EXPECT_EQ (notice->getName(), "no_holder");
    EXPECT_EQ (notice->getText(), "Audio settings are only available when running as Standalone.");
    EXPECT_EQ (notice->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (notice->getWidth(), 520);
    EXPECT_EQ (notice->getHeight(), 120);

    // Centred on its display at the content's size.
    const auto display_area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
    // The window is centred on the user area of the display that holds it, not on the whole
    // screen, so its centre matches that area's centre.
    EXPECT_EQ (window.getBounds().getCentre(), display_area.getCentre());
    EXPECT_EQ (window.getWidth(), 520);
    EXPECT_EQ (window.getHeight(), 120);
    EXPECT_EQ (notice->getBounds(), window.getLocalBounds());
}

// Inside the stand-alone wrapper the selector works on the holder's own device manager.
TEST_F (AUDIO_SETTINGS_WINDOW, WithHolderShowsTheDeviceSelectorAt560x520)
{
    test::TEMP_HOME_T home;
    // A holder exists only while this object lives, so the window built inside the inner block
    // finds it through getInstance.
    juce::StandalonePluginHolder holder (nullptr, false);
    // The window relies on getInstance returning this holder; if it returned something else, the
    // selector would bind to a different device manager.
    ASSERT_EQ (juce::StandalonePluginHolder::getInstance(), &holder);

    {
        AUDIO_SETTINGS_WINDOW_T window;
        auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (window.getContentComponent());
        ASSERT_NE (selector, nullptr);
        EXPECT_EQ (selector, window.content_component.get());
        EXPECT_EQ (&selector->deviceManager, &holder.deviceManager);

        // MIDI inputs as a list and the MIDI output as a choice.
        EXPECT_NE (selector->getMidiInputSelectorListBox(), nullptr);
        bool has_midi_output = false;
        // The selector exposes no accessor for the MIDI output control, so its presence is
        // detected through the "MIDI Output:" label among the selector's children.
        for (auto* child : selector->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                has_midi_output = has_midi_output || label->getText() == "MIDI Output:";
        EXPECT_TRUE (has_midi_output);

        const auto display_area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
        EXPECT_EQ (window.getBounds().getCentre(), display_area.getCentre());
        EXPECT_EQ (window.getWidth(), 560);
        EXPECT_EQ (window.getHeight(), 520);
        // The selector fills the width and trims its height to what it shows.
        EXPECT_EQ (selector->getPosition(), juce::Point<int> (0, 0));
        // Only the width is pinned, because the selector sets its height from the rows it shows,
        // and that varies with the devices available.
        EXPECT_EQ (selector->getWidth(), 560);
    }

    // The window went before the device manager it worked on.
    test::drain_messages();
}

TEST_F (AUDIO_SETTINGS_WINDOW, ResizesOnlyWithin480x360And1200x1000)
{
    AUDIO_SETTINGS_WINDOW_T window;
    EXPECT_TRUE (window.isResizable());
    ASSERT_NE (window.getConstrainer(), nullptr);

    // Each dimension is clamped on its own between 480x360 and 1200x1000, so 479x1001 becomes
    // 480x1000, and a size already inside the limits is kept as asked.
    struct CASE_T { int asked_w, asked_h, want_w, want_h; };
    for (const auto& c : { CASE_T { 100, 100, 480, 360 },
                           CASE_T { 5000, 5000, 1200, 1000 },
                           CASE_T { 700, 600, 700, 600 },
                           CASE_T { 479, 1001, 480, 1000 } })
    {
        // setBoundsConstrained passes the request through the window's constrainer, whereas plain
        // setBounds would skip the limits.
        window.setBoundsConstrained ({ 10, 10, c.asked_w, c.asked_h });
        EXPECT_EQ (window.getWidth(), c.want_w) << c.asked_w << "x" << c.asked_h;
        EXPECT_EQ (window.getHeight(), c.want_h) << c.asked_w << "x" << c.asked_h;
    }
}

TEST_F (AUDIO_SETTINGS_WINDOW, CloseButtonOnlyHidesIt)
{
    AUDIO_SETTINGS_WINDOW_T window;
    window.setVisible (true);
    ASSERT_TRUE (window.isVisible());

    // Draining the messages afterwards lets any work the press posts run before the checks; the
    // window must stay on the desktop and keep its content, only becoming invisible.
    window.closeButtonPressed();
    test::drain_messages();

    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_NE (window.getContentComponent(), nullptr);
}

TEST_F (AUDIO_SETTINGS_WINDOW, DestructionTakesTheContentOutFirst)
{
    auto window = std::make_unique<AUDIO_SETTINGS_WINDOW_T>();
    // A SafePointer turns null once its component is deleted, which is what shows the content died
    // along with the window.
    juce::Component::SafePointer<juce::Component> content (window->getContentComponent());
    ASSERT_NE (content.getComponent(), nullptr);

    window.reset();
    EXPECT_EQ (content.getComponent(), nullptr);
}
} // namespace sonvella
