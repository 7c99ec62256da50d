// The program's audio processor: a thin shell that owns the application context and
// forwards every processor operation to it. Audio passes through; MIDI is accepted unchanged.
#pragma once

#include "flow/app_context.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace sonvella
{
class PLUGIN_PROCESSOR_T final : public juce::AudioProcessor
{
public:
    // The context reaches the backend through `backend_link`: API_BASE_URL in the program.
    explicit PLUGIN_PROCESSOR_T (BACKEND_LINK_T backend_link = {});
    ~PLUGIN_PROCESSOR_T() override;

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    // Held by the destructor, on a host's thread, until the context is gone (declared before it,
    // so it goes after it).
    std::optional<juce::MessageManagerLock> message_thread_held;

public:
    APP_CONTEXT_T context;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PLUGIN_PROCESSOR_T)
};
} // namespace sonvella
