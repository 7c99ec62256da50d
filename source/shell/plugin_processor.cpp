#include "shell/plugin_processor.h"

#include "base/app_colours.h"
#include "shell/bus_layouts.h"
#include "shell/plugin_editor.h"
#include "shell/standalone_startup.h"

namespace sonvella
{
PLUGIN_PROCESSOR_T::PLUGIN_PROCESSOR_T (BACKEND_LINK_T backend_link)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      context (std::move (backend_link))
{
    if (wrapperType == wrapperType_Standalone)
    {
        // The stand-alone window is built after the processor; this gives it the dark background.
        // Elsewhere the editor's view holder does it as an editor is made: asking for the
        // look-and-feel starts the framework's desktop (a connection to the display, and the
        // desktop's settings programs asked for its scale), which a host that makes instances
        // without editors, or renders without a display, should not pay for or meet.
        juce::LookAndFeel::getDefaultLookAndFeel().setColour (juce::ResizableWindow::backgroundColourId,
                                                              APP_BACKGROUND_COLOUR);
        run_standalone_startup (context);
    }
}

PLUGIN_PROCESSOR_T::~PLUGIN_PROCESSOR_T()
{
    if (wrapperType == wrapperType_Standalone)
        run_standalone_shutdown();

    // Replies and timers reach the context on the message thread, each checking first that it
    // still exists (base/threads/while_alive.h). A host may remove an instance on a thread of its
    // own while the message thread runs one of them (LV2's cleanup does; JUCE's VST3 wrapper holds
    // the message thread already): the message thread is held until the context is gone, so such
    // a handler has either ended or finds the context gone.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && ! messages->isThisTheMessageThread() && ! messages->currentThreadHasLockedMessageManager())
        message_thread_held.emplace();
}

const juce::String PLUGIN_PROCESSOR_T::getName() const
{
    return "Sonvella";
}
// Asked by hosts (and the stand-alone wrapper's player) before they change the channels.
bool PLUGIN_PROCESSOR_T::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return is_supported_bus_layout (layouts);
}

void PLUGIN_PROCESSOR_T::prepareToPlay (double, int) {}
void PLUGIN_PROCESSOR_T::releaseResources() {}

void PLUGIN_PROCESSOR_T::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals no_denormals;
    context.process_block (buffer, midi, getTotalNumInputChannels(), getTotalNumOutputChannels());
}

double PLUGIN_PROCESSOR_T::getTailLengthSeconds() const
{
    return 0.0;
}
bool PLUGIN_PROCESSOR_T::acceptsMidi() const
{
    return true;
}
bool PLUGIN_PROCESSOR_T::producesMidi() const
{
    return true;
}
bool PLUGIN_PROCESSOR_T::isMidiEffect() const
{
    return false;
}
juce::AudioProcessorEditor* PLUGIN_PROCESSOR_T::createEditor()
{
    return new PLUGIN_EDITOR_T (*this);
}
bool PLUGIN_PROCESSOR_T::hasEditor() const
{
    return true;
}
int PLUGIN_PROCESSOR_T::getNumPrograms()
{
    return 1;
}
int PLUGIN_PROCESSOR_T::getCurrentProgram()
{
    return 0;
}
void PLUGIN_PROCESSOR_T::setCurrentProgram (int) {}
const juce::String PLUGIN_PROCESSOR_T::getProgramName (int)
{
    return {};
}
void PLUGIN_PROCESSOR_T::changeProgramName (int, const juce::String&) {}

// The program keeps no plug-in state: nothing is saved and nothing is restored.
void PLUGIN_PROCESSOR_T::getStateInformation (juce::MemoryBlock&) {}
void PLUGIN_PROCESSOR_T::setStateInformation (const void*, int) {}
} // namespace sonvella

// The plug-in factory entry that JUCE's wrappers call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new sonvella::PLUGIN_PROCESSOR_T();
}
