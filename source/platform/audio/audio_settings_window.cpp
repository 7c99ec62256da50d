#include "platform/audio/audio_settings_window.h"

#include "platform/audio/standalone_holder.h"

namespace sonvella
{
namespace
{
struct CONTENT_T
{
    std::unique_ptr<juce::Component> component;
    int width, height;
};

CONTENT_T make_content()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (holder->deviceManager,
                                                                              0, 2, // audio inputs
                                                                              0, 2, // audio outputs
                                                                              true, // MIDI inputs
                                                                              true, // MIDI output
                                                                              false, // channels as stereo pairs
                                                                              false); // advanced options behind a button
        selector->setSize (DEVICE_SELECTOR_WIDTH, DEVICE_SELECTOR_HEIGHT);
        return { std::move (selector), DEVICE_SELECTOR_WIDTH, DEVICE_SELECTOR_HEIGHT };
    }

    auto notice = std::make_unique<juce::Label> ("no_holder", NO_HOLDER_NOTICE_TEXT);
    notice->setJustificationType (juce::Justification::centred);
    notice->setSize (NO_HOLDER_NOTICE_WIDTH, NO_HOLDER_NOTICE_HEIGHT);
    return { std::move (notice), NO_HOLDER_NOTICE_WIDTH, NO_HOLDER_NOTICE_HEIGHT };
}
} // namespace

AUDIO_SETTINGS_WINDOW_T::AUDIO_SETTINGS_WINDOW_T()
    : juce::DocumentWindow ("Audio Settings", juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (AUDIO_SETTINGS_MIN_WIDTH, AUDIO_SETTINGS_MIN_HEIGHT, AUDIO_SETTINGS_MAX_WIDTH, AUDIO_SETTINGS_MAX_HEIGHT);

    // The window opens at the size given to the content. That size is kept aside: showing the
    // content fits it to the window's current size, and the device selector trims its own height
    // to what it shows.
    auto content = make_content();
    content_component = std::move (content.component);
    setContentNonOwned (content_component.get(), false);
    centreWithSize (content.width, content.height);
}

AUDIO_SETTINGS_WINDOW_T::~AUDIO_SETTINGS_WINDOW_T()
{
    clearContentComponent();
    content_component.reset();
}

void AUDIO_SETTINGS_WINDOW_T::closeButtonPressed()
{
    setVisible (false);
}
} // namespace sonvella
