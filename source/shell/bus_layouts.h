// The channel layouts the processor offers a host: on its one input and one output bus, a mono or
// stereo output with no more input channels than output channels (none, mono or stereo). Each
// input channel reaches the output channel of its number; an output channel without an input
// channel is silent, so a mono input is heard on the left of a stereo output only.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sonvella
{
bool is_supported_bus_layout (const juce::AudioProcessor::BusesLayout& layout);
} // namespace sonvella
