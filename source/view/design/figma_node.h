// One parsed node of the design document: geometry in design units, colours with their
// has-flags, text and control settings, an optional SVG icon and the children by value.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sonvella
{
struct FIGMA_NODE_T
{
    juce::String name;
    juce::String type;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool has_fill = false;
    juce::Colour fill { 0x00000000 };
    bool has_stroke = false;
    juce::Colour stroke { 0x00000000 };
    float stroke_weight = 1.0f;
    float corner_radius = 0.0f;
    juce::String characters;
    juce::String font_family;
    float font_size = 14.0f;
    bool font_bold = false;
    juce::Justification justification { juce::Justification::centred };
    bool interactive = false;
    juce::String trigger;
    juce::String kind;
    juce::String control_name;
    bool has_icon = false;
    juce::String svg_path;
    juce::StringArray options;
    bool has_active_fill = false;
    juce::Colour active_fill { 0x00000000 };
    bool has_pressed_fill = false;
    juce::Colour pressed_fill { 0x00000000 };
    std::vector<FIGMA_NODE_T> children;
};
} // namespace sonvella
