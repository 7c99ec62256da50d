// A click is handled even when its X events were read off the connection by a call made outside
// the connection's event callback. Any X call that waits for a reply (here a pointer query from a
// timer, as JUCE's desktop timer makes) reads the events that came before the reply into Xlib's
// queue, where the event loop's wait on the connection no longer sees them; with no further input
// they must still be dispatched.
#include "support/fake_x_input.h"
#include "support/message_loop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella::test
{
namespace
{
class CLICK_TARGET_T final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
        last_paint_ms = juce::Time::getMillisecondCounter();
    }

    void mouseEnter (const juce::MouseEvent&) override { ++entries; }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    int paints = 0;
    juce::uint32 last_paint_ms = 0;
    int entries = 0;
    int presses = 0;
    int releases = 0;
};

// Presses and releases the button with a pointer query after each, all inside one timer callback,
// and then sends nothing more.
class CLICK_WITH_POINTER_QUERIES_T final : public juce::Timer
{
public:
    explicit CLICK_WITH_POINTER_QUERIES_T (FAKE_X_INPUT_T& input_to_use)
        : input (input_to_use)
    {
    }

    void timerCallback() override
    {
        stopTimer();
        input.press_button();
        juce::Desktop::getMousePosition();
        input.release_button();
        juce::Desktop::getMousePosition();
        done = true;
    }

    FAKE_X_INPUT_T& input;
    bool done = false;
};
} // namespace

TEST (QUEUED_X_EVENTS, a_click_that_a_pointer_query_read_off_the_connection_is_handled_without_further_input)
{
    FAKE_X_INPUT_T input;
    ASSERT_TRUE (input.is_open()) << "the tests' X display has no XTest extension";

    CLICK_TARGET_T target;
    target.setBounds (100, 100, 200, 200);
    target.addToDesktop (0);
    target.setVisible (true);
    const auto centre = target.getScreenBounds().getCentre();

    // The window is on the screen once the pointer moving over it is reported.
    int step = 0;
    ASSERT_TRUE (run_until ([&] {
        input.move_pointer (centre.x + (step++ % 2), centre.y);
        return target.entries > 0 && target.paints > 0;
    }));
    input.move_pointer (centre.x, centre.y);

    // The window's first paints come in a short burst, and the server's report that a paint was
    // put on the screen is X input of its own that would wake the event loop: the click waits
    // until painting has been quiet for a while.
    ASSERT_TRUE (run_until ([&] { return juce::Time::getMillisecondCounter() - target.last_paint_ms > 250; }));
    ASSERT_EQ (target.presses, 0);

    CLICK_WITH_POINTER_QUERIES_T clicker (input);
    clicker.startTimer (1);
    ASSERT_TRUE (run_until ([&] { return clicker.done; }));

    EXPECT_TRUE (run_until ([&] { return target.releases > 0; }, 5000))
        << "the click's events stayed in Xlib's queue";
    EXPECT_EQ (target.presses, 1);
    EXPECT_EQ (target.releases, 1);

    target.removeFromDesktop();
}
} // namespace sonvella::test
