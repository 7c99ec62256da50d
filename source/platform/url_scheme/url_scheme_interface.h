// The program's view of its "sonvella://" URL scheme: registered for the current user at start-up,
// and the link the program was started with handed on. The platform implementation sits behind it.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace sonvella
{
class URL_SCHEME_INTERFACE_T
{
public:
    virtual ~URL_SCHEME_INTERFACE_T() = default;

    // Registers the scheme for the current user (a failure is logged, never fatal), then calls
    // on_url once, before returning, with the "sonvella://" link found on the process's command
    // line. No link or an empty on_url: nothing is called and nothing is logged about the link.
    // on_url is not kept once this returns.
    virtual void start (std::function<void (const juce::String&)> on_url) = 0;
};

// The handler for this platform, reading the real process's command line and executable
// (platform/url_scheme/linux, platform/url_scheme/windows).
std::unique_ptr<URL_SCHEME_INTERFACE_T> create_url_scheme_handler();
} // namespace sonvella
