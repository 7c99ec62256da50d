/*
 * Carries out the callbacks the update library calls. Each writes one log line, can-shutdown
 * always agrees, and the shutdown request posts a quit to the message thread.
 */
#include "platform/updates/updater_callbacks.h"

#include "base/log/file_log.h"
#include "base/threads/message_thread_post.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
void updater_did_find_update()
{
    log_line ("[winsparkle] callback: DID find an update in appcast");
}

void updater_did_not_find_update()
{
    log_line ("[winsparkle] callback: did NOT find a newer version (current already latest, DSA verify failed, "
              "or sparkle:os filter rejected all items)");
}

void updater_error()
{
    log_line ("[winsparkle] callback: ERROR (network, parse, or signature failure)");
}

void updater_update_skipped()
{
    log_line ("[winsparkle] callback: user previously clicked Skip This Version");
}

void updater_update_cancelled()
{
    log_line ("[winsparkle] callback: user cancelled the update");
}

int updater_can_shutdown()
{
    log_line ("[winsparkle] callback: can_shutdown? -> yes");
    // Returns 1 without looking at any state, so the library may always go ahead and close the
    // program.
    return 1;
}

void updater_shutdown_request()
{
    log_line (juce::String::fromUTF8 ("[winsparkle] callback: shutdown requested \xe2\x80\x94 quitting JUCEApplication"));

    // The quit runs on the message thread because the caller's thread is not known. The
    // application instance is fetched only when the posted call runs.
    post_to_message_thread ([] {
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    });
}
} // namespace sonvella
