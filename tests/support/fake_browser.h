// A stand-in for the desktop's URL opener: an "xdg-open" script put first on PATH for the rest of
// the test process, which appends each address it is given as its first argument to a file.
#pragma once

#include "support/message_loop.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace sonvella::test
{
class FAKE_BROWSER_T
{
public:
    FAKE_BROWSER_T()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened_file().getFullPathName() + "\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        const auto* path = std::getenv ("PATH");
        ::setenv ("PATH", (folder.getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).toRawUTF8(), 1);
    }

    ~FAKE_BROWSER_T() { folder.deleteRecursively(); }

    FAKE_BROWSER_T (const FAKE_BROWSER_T&) = delete;
    FAKE_BROWSER_T& operator= (const FAKE_BROWSER_T&) = delete;

    // The addresses opened so far, one per line.
    juce::StringArray opened() const
    {
        juce::StringArray lines;
        lines.addLines (opened_file().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    bool wait_for_opened (int count) const
    {
        return run_until ([&] { return opened().size() >= count; }, 20000);
    }

    const juce::File folder { juce::File::createTempFile ("sonvella_browser") };

private:
    juce::File opened_file() const { return folder.getChildFile ("opened.txt"); }
};
} // namespace sonvella::test
