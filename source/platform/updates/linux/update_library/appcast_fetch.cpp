/*
 * Downloads the appcast with its own redirect handling, a deadline for the whole fetch, and
 * cancellation from another thread. fetch arms a deadline watch that calls expire(), then runs
 * fetch_within_deadline. That opens one WebInputStream per hop and registers it through attach as
 * `active`, so cancel() and expire() can cancel it under the lock; detach clears it when the hop
 * ends. Every address, each redirect target included, passes feed_address_refusal before it is
 * opened, and the body is bounded by MAX_APPCAST_BYTES.
 */
#include "platform/updates/linux/update_library/appcast_fetch.h"

#include "base/files/bounded_read.h"
#include "base/text/shortened_text.h"
#include "base/threads/deadline_watch.h"
#include "platform/updates/linux/update_library/appcast.h"
#include "platform/updates/linux/update_library/feed_address.h"

namespace sonvella
{
namespace
{
// An address named in an error is cut to this many characters.
constexpr int MAX_SHOWN_ADDRESS_CHARACTERS = 200;

bool is_redirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

FETCH_RESULT_T failure (const juce::String& error, int status = 0)
{
    FETCH_RESULT_T result;
    result.error = error;
    result.http_status = status;
    return result;
}
} // namespace

FETCH_RESULT_T APPCAST_FETCHER_T::fetch (const juce::String& address)
{
    {
        const juce::ScopedLock hold (lock);
        // Only the deadline flag is reset. A cancel() made earlier stays in force and makes attach
        // refuse.
        expired = false;
    }

    const DEADLINE_WATCH_T watch (limits.deadline_ms, [this] { expire(); });

    if (! watch.is_watching())
        return failure ("no thread could be started to time the fetch");

    auto result = fetch_within_deadline (address);

    // A transfer the deadline ended may look like a whole reply, only shorter.
    if (has_expired())
        return failure ("the feed did not arrive whole within " + juce::String (limits.deadline_ms) + " ms", result.http_status);

    return result;
}

FETCH_RESULT_T APPCAST_FETCHER_T::fetch_within_deadline (const juce::String& address)
{
    auto current = address;

    // `redirects` counts the hops already followed, so the first reply is checked with 0. A
    // redirect that arrives after MAX_APPCAST_REDIRECTS followed ones fails.
    for (int redirects = 0;; ++redirects)
    {
        if (const auto refusal = feed_address_refusal (current, address); refusal.isNotEmpty())
            return failure (refusal);

        juce::WebInputStream stream (juce::URL::createWithoutParsing (current), false);
        // The stream follows no redirects itself, so each Location is resolved and checked here
        // before it is fetched.
        stream.withConnectionTimeout (limits.connection_timeout_ms)
            .withNumRedirectsToFollow (0)
            .withExtraHeaders ("Accept: application/rss+xml, application/xml;q=0.9, */*;q=0.1");

        // Fails when cancel() or expire() has already run, so no connection starts after either.
        if (! attach (&stream))
            return failure ("check stopped");

        // Declared after the stream, so it is destroyed first and `active` is cleared before the
        // stream it points to goes away, on every return and on continue.
        const struct DETACH_T
        {
            APPCAST_FETCHER_T& owner;
            ~DETACH_T() { owner.detach(); }
        } detach_on_exit { *this };

        const auto connected = stream.connect (nullptr);
        const auto status = connected ? stream.getStatusCode() : 0;

        // A failed connect is given status 0, so both cases share this message.
        if (status == 0)
            return failure ("could not reach " + shortened (current, MAX_SHOWN_ADDRESS_CHARACTERS));

        if (is_redirect (status))
        {
            if (redirects >= MAX_APPCAST_REDIRECTS)
                return failure ("more than " + juce::String (MAX_APPCAST_REDIRECTS) + " redirects", status);

            const auto location = stream.getResponseHeaders()["Location"].trim();
            const auto target = redirect_target (current, location);

            if (target.isEmpty())
                return failure ("redirect to an unusable location " + shortened (location, MAX_SHOWN_ADDRESS_CHARACTERS).quoted(), status);

            current = target;
            continue;
        }

        if (status < 200 || status > 299)
            return failure ("HTTP " + juce::String (status), status);

        // getTotalLength gives -1 when the server sends no length, so such replies pass here and
        // are bounded by the read below.
        if (stream.getTotalLength() > (juce::int64) MAX_APPCAST_BYTES)
            return failure ("feed larger than " + juce::String ((juce::int64) MAX_APPCAST_BYTES) + " bytes", status);

        auto body = read_up_to_one_past (stream, MAX_APPCAST_BYTES);

        // More than MAX_APPCAST_BYTES bytes read means the body runs past the limit, whatever
        // length was announced.
        if (body.getSize() > MAX_APPCAST_BYTES)
            return failure ("feed larger than " + juce::String ((juce::int64) MAX_APPCAST_BYTES) + " bytes", status);

        if (stream.isError())
            return failure ("the transfer from " + shortened (current, MAX_SHOWN_ADDRESS_CHARACTERS) + " broke off", status);

        {
            const juce::ScopedLock hold (lock);

            // A cancel during the read can end the transfer early. Checking under the lock keeps
            // such a body from being returned as complete.
            if (cancelled)
                return failure ("check stopped", status);
        }

        FETCH_RESULT_T result;
        result.ok = true;
        result.http_status = status;
        result.body = std::move (body);
        return result;
    }
}

void APPCAST_FETCHER_T::cancel()
{
    const juce::ScopedLock hold (lock);
    cancelled = true;

    // Cancels the stream of the hop in progress, if any; attach refuses any later hop.
    if (active != nullptr)
        active->cancel();
}

bool APPCAST_FETCHER_T::is_cancelled() const
{
    const juce::ScopedLock hold (lock);
    return cancelled;
}

void APPCAST_FETCHER_T::expire()
{
    const juce::ScopedLock hold (lock);
    expired = true;

    // Same as cancel() but sets `expired`, which fetch checks after the transfer to report the
    // deadline.
    if (active != nullptr)
        active->cancel();
}

bool APPCAST_FETCHER_T::has_expired() const
{
    const juce::ScopedLock hold (lock);
    return expired;
}

bool APPCAST_FETCHER_T::attach (juce::WebInputStream* stream)
{
    const juce::ScopedLock hold (lock);

    if (cancelled || expired)
        return false;

    active = stream;
    return true;
}

void APPCAST_FETCHER_T::detach()
{
    const juce::ScopedLock hold (lock);
    active = nullptr;
}
} // namespace sonvella
