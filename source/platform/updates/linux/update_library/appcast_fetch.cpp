#include "platform/updates/linux/update_library/appcast_fetch.h"

#include "base/files/bounded_read.h"
#include "platform/updates/linux/update_library/appcast.h"
#include "platform/updates/linux/update_library/feed_address.h"

namespace sonvella
{
namespace
{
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
    auto current = address;

    for (int redirects = 0;; ++redirects)
    {
        if (const auto refusal = feed_address_refusal (current, address); refusal.isNotEmpty())
            return failure (refusal);

        juce::WebInputStream stream (juce::URL::createWithoutParsing (current), false);
        stream.withConnectionTimeout (APPCAST_TIMEOUT_MS)
            .withNumRedirectsToFollow (0)
            .withExtraHeaders ("Accept: application/rss+xml, application/xml;q=0.9, */*;q=0.1");

        if (! attach (&stream))
            return failure ("check stopped");

        const struct DETACH_T
        {
            APPCAST_FETCHER_T& owner;
            ~DETACH_T() { owner.detach(); }
        } detach_on_exit { *this };

        const auto connected = stream.connect (nullptr);
        const auto status = connected ? stream.getStatusCode() : 0;

        if (status == 0)
            return failure ("could not reach " + current);

        if (is_redirect (status))
        {
            if (redirects >= MAX_APPCAST_REDIRECTS)
                return failure ("more than " + juce::String (MAX_APPCAST_REDIRECTS) + " redirects", status);

            const auto location = stream.getResponseHeaders() ["Location"].trim();
            const auto target = redirect_target (current, location);

            if (target.isEmpty())
                return failure ("redirect to an unusable location " + location.quoted(), status);

            current = target;
            continue;
        }

        if (status < 200 || status > 299)
            return failure ("HTTP " + juce::String (status), status);

        if (stream.getTotalLength() > (juce::int64) MAX_APPCAST_BYTES)
            return failure ("feed larger than " + juce::String ((juce::int64) MAX_APPCAST_BYTES) + " bytes", status);

        auto body = read_up_to_one_past (stream, MAX_APPCAST_BYTES);

        if (body.getSize() > MAX_APPCAST_BYTES)
            return failure ("feed larger than " + juce::String ((juce::int64) MAX_APPCAST_BYTES) + " bytes", status);

        if (stream.isError())
            return failure ("the transfer from " + current + " broke off", status);

        {
            const juce::ScopedLock hold (lock);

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

    if (active != nullptr)
        active->cancel();
}

bool APPCAST_FETCHER_T::is_cancelled() const
{
    const juce::ScopedLock hold (lock);
    return cancelled;
}

bool APPCAST_FETCHER_T::attach (juce::WebInputStream* stream)
{
    const juce::ScopedLock hold (lock);

    if (cancelled)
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
