// The separate window in which the user picks the stand-alone program's audio and MIDI devices.
// It works directly on the device manager of JUCE's stand-alone plug-in holder; without a holder
// it shows a one-line notice instead.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sonvella
{
class AUDIO_SETTINGS_WINDOW_T : public juce::DocumentWindow
{
public:
    // Placed on the desktop but left invisible; whoever owns it shows it.
    AUDIO_SETTINGS_WINDOW_T();
    ~AUDIO_SETTINGS_WINDOW_T() override;

    // Only hides the window, so the next showing finds it as it was.
    void closeButtonPressed() override;

    // The device selector or the notice label; shown by the window without passing ownership.
    std::unique_ptr<juce::Component> content_component;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AUDIO_SETTINGS_WINDOW_T)
};

// Window and content settings.
inline constexpr int AUDIO_SETTINGS_MIN_WIDTH = 480;
inline constexpr int AUDIO_SETTINGS_MIN_HEIGHT = 360;
inline constexpr int AUDIO_SETTINGS_MAX_WIDTH = 1200;
inline constexpr int AUDIO_SETTINGS_MAX_HEIGHT = 1000;
inline constexpr int DEVICE_SELECTOR_WIDTH = 560;
inline constexpr int DEVICE_SELECTOR_HEIGHT = 520;
inline constexpr int NO_HOLDER_NOTICE_WIDTH = 520;
inline constexpr int NO_HOLDER_NOTICE_HEIGHT = 120;
inline constexpr const char* NO_HOLDER_NOTICE_TEXT = "Audio settings are only available when running as Standalone.";
} // namespace sonvella
