// The smallest stand-alone plug-in: a pass-through processor and a resizable editor that only fills
// itself, in one of two colours that a click swaps. Built with the program's flags, it is the
// yardstick of the idle-cost, click-latency, resize and start-up benchmarks.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class EMPTY_EDITOR_T final : public juce::AudioProcessorEditor
{
public:
    explicit EMPTY_EDITOR_T (juce::AudioProcessor& owner)
        : juce::AudioProcessorEditor (owner)
    {
        // Resized as the program's editor is, within the same limits.
        setResizable (true, false);
        setResizeLimits (640, 480, 4096, 3072);
        setSize (1280, 720);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (lit ? 0xff1a1a2e : 0xff111418)); }

    // Like a button of the program, it acts when the mouse button is released.
    void mouseUp (const juce::MouseEvent&) override
    {
        lit = ! lit;
        repaint();
    }

private:
    bool lit = false;
};

class EMPTY_PROCESSOR_T final : public juce::AudioProcessor
{
public:
    EMPTY_PROCESSOR_T()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "EmptyPlugin"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new EMPTY_EDITOR_T (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EMPTY_PROCESSOR_T();
}
