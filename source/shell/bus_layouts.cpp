#include "shell/bus_layouts.h"

namespace sonvella
{
bool is_supported_bus_layout (const juce::AudioProcessor::BusesLayout& layout)
{
    const auto output = layout.getMainOutputChannelSet();
    const auto input = layout.getMainInputChannelSet();
    const auto is_mono_or_stereo = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    // A stereo input on a mono output would lose its right channel: that is not passing it through.
    return is_mono_or_stereo (output) && (input.isDisabled() || is_mono_or_stereo (input))
        && input.size() <= output.size();
}
} // namespace sonvella
