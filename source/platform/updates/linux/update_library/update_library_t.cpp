#include "platform/updates/linux/update_library/update_library_t.h"

#include "base/log/file_log.h"
#include "base/threads/message_thread_post.h"
#include "platform/updates/linux/update_library/pem_key.h"

#include <juce_events/juce_events.h>

namespace sonvella
{
namespace
{
// How long cleanup waits for a check it stops: the network layer notices a cancelled transfer
// within about a second, and reading and judging a feed of the largest size take milliseconds.
constexpr int CHECK_STOP_TIMEOUT_MS = 5000;

juce::String describe (const CHECK_OUTCOME_T& outcome)
{
    switch (outcome.kind)
    {
        case CHECK_FOUND_UPDATE: return "found an update (" + outcome.detail + ")";
        case CHECK_UP_TO_DATE: return "nothing newer (" + outcome.detail + ")";
        case CHECK_FAILED: return "failed (" + outcome.detail + ")";
    }

    return {};
}

std::string copy_of (const char* text)
{
    return text != nullptr ? std::string (text) : std::string();
}

// One line for each release the check left out, up to the few whose reasons were kept.
void log_skipped (const SKIPPED_RELEASES_T& skipped)
{
    for (const auto& reason : skipped.reasons)
        log_line ("[updates] release skipped: " + reason);

    if (skipped.count > skipped.reasons.size())
        log_line ("[updates] " + juce::String (skipped.count - skipped.reasons.size()) + " more releases skipped");
}
} // namespace

UPDATE_LIBRARY_T::UPDATE_LIBRARY_T (APPCAST_LIMITS_T limits_for_checks)
    : limits (limits_for_checks)
{
}

UPDATE_LIBRARY_T::~UPDATE_LIBRARY_T()
{
    cleanup();
    *alive = false;

    // Stopped checks end soon (their transfers are cancelled); none may outlive the library it reports to.
    for (auto& thread : stopped)
        thread->stop (-1);
}

void UPDATE_LIBRARY_T::record (const char* function)
{
    const std::lock_guard<std::mutex> hold (lock);
    state.calls.emplace_back (function);
}

bool UPDATE_LIBRARY_T::set_key (const char* pem)
{
    const auto accepted = is_pem_public_key (pem);
    change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.dsa_pub_pem = accepted ? copy_of (pem) : std::string(); });

    if (! accepted)
        log_line ("[updates] the key given is not a PEM public key; no key is kept");

    return accepted;
}

void UPDATE_LIBRARY_T::check()
{
    std::unique_ptr<UPDATE_CHECK_THREAD_T> finished;

    {
        const std::lock_guard<std::mutex> hold (lock);

        if (! state.initialised)
        {
            log_line ("[updates] check ignored: the library is not initialised");
            return;
        }

        // One check at a time: a check asked for while one runs is dropped, not queued. A check
        // runs until its outcome is reported; its thread may take a moment longer to end.
        if (check_running)
        {
            log_line ("[updates] check ignored: a check is already running");
            return;
        }

        finished = std::move (worker);
        const auto address = juce::String (state.appcast_url);
        const auto app_name = juce::String (state.app_name.c_str());
        const auto this_generation = generation;

        log_line ("[updates] checking " + address + " for a version newer than " + juce::String (state.app_version.c_str()));

        worker = std::make_unique<UPDATE_CHECK_THREAD_T> (address,
                                                          juce::String (state.app_version.c_str()),
                                                          limits,
                                                          [this, this_generation, app_name] (const CHECK_OUTCOME_T& outcome) {
                                                              finish_check (this_generation, app_name, outcome);
                                                          });
        check_running = worker->startThread();
    }
}

void UPDATE_LIBRARY_T::cleanup()
{
    std::unique_ptr<UPDATE_CHECK_THREAD_T> stopping;

    {
        const std::lock_guard<std::mutex> hold (lock);
        ++generation;
        state.initialised = false;
        check_running = false;
        stopping = std::move (worker);
    }

    // Stops the check and waits a bounded time for its thread; its result is dropped (the
    // generation moved on). A thread that does not end in time is kept, not waited for, rather
    // than make the program wait for it: the process-wide library lives as long as the process.
    if (stopping != nullptr && ! stopping->stop (CHECK_STOP_TIMEOUT_MS))
    {
        log_line ("[updates] the running check did not stop within " + juce::String (CHECK_STOP_TIMEOUT_MS / 1000)
                  + " s; it is left to end with the program");
        const std::lock_guard<std::mutex> hold (lock);
        stopped.push_back (std::move (stopping));
    }

    stopping.reset();

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (messages == nullptr || messages->isThisTheMessageThread())
        close_window();
    else
        post_to_message_thread ([this, still_alive = alive] { if (*still_alive) close_window(); });
}

UPDATE_LIBRARY_STATE_T UPDATE_LIBRARY_T::snapshot()
{
    const std::lock_guard<std::mutex> hold (lock);
    auto copy = state;
    copy.checking = check_running;
    return copy;
}

void UPDATE_LIBRARY_T::finish_check (juce::uint32 check_generation, const juce::String& app_name, const CHECK_OUTCOME_T& outcome)
{
    update_library_callback_t callback = nullptr;

    {
        const std::lock_guard<std::mutex> hold (lock);

        if (check_generation != generation)
            return;

        switch (outcome.kind)
        {
            case CHECK_FOUND_UPDATE: callback = state.did_find_update; break;
            case CHECK_UP_TO_DATE: callback = state.did_not_find_update; break;
            case CHECK_FAILED: callback = state.error; break;
        }
    }

    log_skipped (outcome.skipped);
    log_line ("[updates] check " + describe (outcome));

    if (callback != nullptr)
        callback();

    {
        const std::lock_guard<std::mutex> hold (lock);
        ++state.finished_checks;
        state.last_outcome = outcome;

        if (check_generation == generation)
            check_running = false;
    }

    post_to_message_thread ([this, still_alive = alive, check_generation, app_name, outcome] {
        if (*still_alive)
            show_window (check_generation, app_name, outcome);
    });
}

void UPDATE_LIBRARY_T::show_window (juce::uint32 check_generation, const juce::String& app_name, const CHECK_OUTCOME_T& outcome)
{
    {
        const std::lock_guard<std::mutex> hold (lock);

        if (check_generation != generation || ! state.initialised)
            return;
    }

    if (window == nullptr)
        window = new WINDOW_HOLDER_T();

    window->window.show_outcome (app_name, outcome);
}

void UPDATE_LIBRARY_T::close_window()
{
    delete window.get();
}
} // namespace sonvella
