#include "platform/browser/website.h"

#include "base/app_constants.h"

namespace sonvella
{
juce::String website_host_name()
{
    return juce::URL (WEBSITE_URL).getDomain();
}

void open_website_page (const juce::String& path)
{
    // The address is the program's own constant, so JUCE's own way of opening it is fine.
    juce::URL (juce::String (WEBSITE_URL) + path).launchInDefaultBrowser();
}
} // namespace sonvella
