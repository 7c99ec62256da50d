/*
 * Makes software images whose pixels sit in a page block, laid out like the framework's own
 * software pixels so that drawing and bitmap access work unchanged. make_page_image builds the
 * pixel data; if the block got no memory it returns an ordinary cleared image instead. A drawing
 * context or writable bitmap access on such an image sends a data-change message, and a clone is
 * copied into an ordinary image.
 */
#include "view/renderer/page_image.h"

#include "base/memory/page_block.h"

#include <cstring>

namespace sonvella
{
namespace
{
// The framework's software pixels, laid out as its own are, in a page block.
class PAGE_PIXEL_DATA_T final : public juce::ImagePixelData
{
public:
    PAGE_PIXEL_DATA_T (juce::Image::PixelFormat format, int w, int h)
        : juce::ImagePixelData (format, w, h),
          pixel_stride (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          line_stride ((pixel_stride * juce::jmax (1, w) + 3) & ~3),
          pixels ((size_t) line_stride * (size_t) juce::jmax (1, h))
    {
    }

    bool has_pixels() const noexcept { return pixels.data() != nullptr; }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Drawing through the returned context changes the pixels, so listeners are told before it
        // starts.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // For ARGB with a 40-byte line stride, pixel (2, 1) starts at 2 * 4 + 1 * 40 = 48 bytes
        // in.
        const auto offset = (size_t) x * (size_t) pixel_stride + (size_t) y * (size_t) line_stride;
        bitmap.data = pixels.data() + offset;
        // The size runs from that pixel to the end of the last line.
        bitmap.size = (size_t) height * (size_t) line_stride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = line_stride;
        bitmap.pixelStride = pixel_stride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    // A copy is an ordinary image: only the kept one needs pages of its own.
    Ptr clone() override
    {
        juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);

        // Only the pixel bytes of each line are copied, because the copy's line stride need not
        // match this one's.
        for (int y = 0; y < height; ++y)
            std::memcpy (target.getLinePointer (y), pixels.data() + (size_t) y * (size_t) line_stride,
                         (size_t) width * (size_t) pixel_stride);

        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    const int pixel_stride;
    const int line_stride;
    PAGE_BLOCK_T pixels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PAGE_PIXEL_DATA_T)
};
} // namespace

juce::Image make_page_image (juce::Image::PixelFormat format, int width, int height)
{
    juce::ImagePixelData::Ptr data (new PAGE_PIXEL_DATA_T (format, width, height));

    // With no pixels the page data is dropped with the pointer and an ordinary image takes its
    // place.
    if (! static_cast<PAGE_PIXEL_DATA_T*> (data.get())->has_pixels())
        return juce::Image (format, width, height, true, juce::SoftwareImageType());

    return juce::Image (std::move (data));
}
} // namespace sonvella
