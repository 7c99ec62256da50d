// A JUCE application object as the stand-alone wrapper has one, reporting the program's name and
// version; it initialises nothing. Tests that need JUCEApplication::getInstance() make one.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella::test
{
class TEST_APPLICATION_T : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Sonvella"; }
    const juce::String getApplicationVersion() override { return "0.1.22"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};
} // namespace sonvella::test
