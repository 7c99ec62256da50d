// An image whose pixels lie in pages of their own (base/memory/page_block.h), given back to the
// operating system as soon as the image goes: for large images that come and go with a window.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sonvella
{
// A cleared image of the size and format; an ordinary one when the system has no pages to give.
juce::Image make_page_image (juce::Image::PixelFormat format, int width, int height);
} // namespace sonvella
