// post_json and get_json against real servers on 127.0.0.1: the result record for each kind of
// reply, the request exactly as the server received it, the log lines, unreachable, untrusted and
// hostile servers (redirects, huge, endless, trickled and cut-short replies), and the hand-over of
// results to the message thread.
#include "backend/http/http_json_request.h"

#include "support/juce_printers.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sonvella
{
namespace
{
using test::LOOPBACK_SERVER_T;
using test::RECEIVED_REQUEST_T;
using test::REPLY_T;

// One hundred thousand '[' characters that are never closed. Every row that sends it expects json
// to stay void, while ok still follows the status alone: 200 gives ok, and 403 gives http_403.
const std::string deep_body (100000, '[');

// One table row: the reply the loopback server sends for every request, and the result record that
// post_json or get_json must build from it. name labels each failure message so the failing row
// can be found.
struct REPLY_ROW_T
{
    const char* name;
    REPLY_T reply;
    bool ok;
    // The expected error code: empty when ok, the reply's own "error" text when that is a
    // non-empty string (POST only), otherwise "http_" followed by the status.
    juce::String error;
    juce::String message;
    // A member the parsed json must hold with this text ("" for any parsed value), or nullptr
    // when json must stay void.
    const char* json_member;
    // Compared with the member's text only when json_member is non-empty; rows with a null or
    // empty json_member never read it.
    const char* json_value;
};

// The lambda captures reply by value, so the server keeps its own copy of the reply however long
// it runs.
LOOPBACK_SERVER_T replying (const REPLY_T& reply)
{
    return LOOPBACK_SERVER_T ([reply] (const RECEIVED_REQUEST_T&) { return reply; });
}

// There are three cases. A null json_member means json must be void. An empty json_member means
// any parsed value passes; for example, "401 with an array" parses to an array. Otherwise the
// named property's text must equal json_value.
void expect_json (const AUTH_RESULT_T& result, const REPLY_ROW_T& row)
{
    if (row.json_member == nullptr)
    {
        EXPECT_TRUE (result.json.isVoid()) << row.name;
        return;
    }

    // ASSERT only returns from this helper, so the calling loop still checks the remaining rows
    // after a failure here.
    ASSERT_FALSE (result.json.isVoid()) << row.name;

    if (*row.json_member != 0)
    {
        EXPECT_EQ (result.json.getProperty (row.json_member, {}).toString(), juce::String (row.json_value)) << row.name;
    }
}
} // namespace

// The table shows the POST rules. Any 2xx status is ok, whatever its body. A failure takes "error"
// from the reply when it is non-empty and "message" when present; for example, 400 with error ""
// and message "Code expired" gives http_400 with "Code expired".
TEST (HTTP_JSON_REQUEST, PostResultForEachKindOfReply)
{
    const REPLY_ROW_T rows[] = {
        { "200 with an object", { 200, "application/json", R"({"challenge_token":"ct-1"})" }, true, "", "", "challenge_token", "ct-1" },
        { "201", { 201, "application/json", R"({"id":"7"})" }, true, "", "", "id", "7" },
        { "202", { 202, "application/json", R"({"status":"pending"})" }, true, "", "", "status", "pending" },
        { "200 that is not JSON", { 200, "text/plain", "OK" }, true, "", "", nullptr, nullptr },
        { "200 with an empty body", { 200, "application/json", "" }, true, "", "", nullptr, nullptr },
        { "200 nested 100,000 deep", { 200, "application/json", deep_body }, true, "", "", nullptr, nullptr },
        { "403 not invited", { 403, "application/json", R"({"error":"not_invited","message":"Not on the list yet"})" }, false, "not_invited", "Not on the list yet", "error", "not_invited" },
        { "400 not invited", { 400, "application/json", R"({"error":"not_invited"})" }, false, "not_invited", "", "error", "not_invited" },
        { "500 with HTML", { 500, "text/html", "<html><body>Internal Server Error</body></html>" }, false, "http_500", "", nullptr, nullptr },
        { "400 with an empty error", { 400, "application/json", R"({"error":"","message":"Code expired"})" }, false, "http_400", "Code expired", "message", "Code expired" },
        { "404 with only a message", { 404, "application/json", R"({"message":"No such route"})" }, false, "http_404", "No such route", "message", "No such route" },
        { "401 with an array", { 401, "application/json", R"(["error"])" }, false, "http_401", "", "", nullptr },
        { "403 nested 100,000 deep", { 403, "application/json", deep_body }, false, "http_403", "", nullptr, nullptr },
    };

    // Each row gets its own server and its own log capture, so requests and log lines from one row
    // cannot reach the next.
    for (const auto& row : rows)
    {
        const auto server = replying (row.reply);
        const auto url = server.base_url() + "/launch/auth/request-code";
        test::LOG_CAPTURE_T log;

        const auto result = post_json (url, R"({"email":"a@b.co"})");

        EXPECT_EQ (result.ok, row.ok) << row.name;
        EXPECT_EQ (result.http_status, row.reply.status) << row.name;
        EXPECT_EQ (result.error, row.error) << row.name;
        EXPECT_EQ (result.message, row.message) << row.name;
        expect_json (result, row);
        EXPECT_EQ (log.lines(),
                   juce::StringArray ("[auth] POST " + url + " body=18B",
                                      "[auth] POST " + url + " -> HTTP " + juce::String (row.reply.status)
                                          + " body=" + juce::String (row.reply.body.size()) + "B"))
            << row.name;
    }
}

// On GET, a failure's error is always "http_<status>" and message stays empty, even when the reply
// carries both. The JSON body is still parsed and returned.
TEST (HTTP_JSON_REQUEST, GetResultForEachKindOfReply)
{
    const REPLY_ROW_T rows[] = {
        { "200 with an object", { 200, "application/json", R"({"token":"tk"})" }, true, "", "", "token", "tk" },
        { "202", { 202, "application/json", "{}" }, true, "", "", "", nullptr },
        { "200 that is not JSON", { 200, "text/plain", "fine" }, true, "", "", nullptr, nullptr },
        { "200 nested 100,000 deep", { 200, "application/json", deep_body }, true, "", "", nullptr, nullptr },
        // GET reads neither "error" nor "message" from the reply.
        { "404 with an error object", { 404, "application/json", R"({"error":"not_found","message":"gone"})" }, false, "http_404", "", "error", "not_found" },
        { "403 not invited", { 403, "application/json", R"({"error":"not_invited"})" }, false, "http_403", "", "error", "not_invited" },
        { "500 with HTML", { 500, "text/html", "<html></html>" }, false, "http_500", "", nullptr, nullptr },
    };

    for (const auto& row : rows)
    {
        const auto server = replying (row.reply);
        test::LOG_CAPTURE_T log;

        const auto result = get_json (server.base_url() + "/launch/verify-token?token=abc");

        EXPECT_EQ (result.ok, row.ok) << row.name;
        EXPECT_EQ (result.http_status, row.reply.status) << row.name;
        EXPECT_EQ (result.error, row.error) << row.name;
        EXPECT_EQ (result.message, row.message) << row.name;
        expect_json (result, row);
        // GET writes no log lines for any reply.
        EXPECT_TRUE (log.lines().isEmpty()) << row.name;
    }
}

// Nothing answers at this address. The test expects both calls to end with status 0 and
// network_error, and POST and GET to differ only in message and logging.
TEST (HTTP_JSON_REQUEST, UnreachableServer)
{
    const auto base = "http://127.0.0.1:" + juce::String (LOOPBACK_SERVER_T::closed_port());

    {
        test::LOG_CAPTURE_T log;
        const auto url = base + "/launch/auth/request-code";
        const auto result = post_json (url, "{}");

        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.http_status, 0);
        EXPECT_EQ (result.error, "network_error");
        EXPECT_EQ (result.message, "Unable to reach " + url);
        EXPECT_TRUE (result.json.isVoid());
        EXPECT_EQ (log.lines(),
                   juce::StringArray ("[auth] POST " + url + " body=2B",
                                      "[auth] POST " + url + " -> createInputStream returned nullptr"));
    }

    {
        test::LOG_CAPTURE_T log;
        const auto result = get_json (base + "/launch/verify-token?token=t");

        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.http_status, 0);
        EXPECT_EQ (result.error, "network_error");
        // Only POST fills message with "Unable to reach <url>"; GET leaves it empty.
        EXPECT_EQ (result.message, "");
        EXPECT_TRUE (result.json.isVoid());
        EXPECT_TRUE (log.lines().isEmpty());
    }
}

TEST (HTTP_JSON_REQUEST, PostSendsBodyAndOurHeadersWithUtf8ByteCounts)
{
    // Three characters of 2, 2 and 3 bytes in UTF-8: 29 characters, 33 bytes.
    const auto body = juce::String::fromUTF8 (R"({"email":"zoë@exämple.com—x"})");
    ASSERT_EQ (body.length(), 29);
    ASSERT_EQ (body.getNumBytesAsUTF8(), 33u);
    const std::string reply_body = R"({"message":"déjà"})";

    LOOPBACK_SERVER_T server ([&reply_body] (const RECEIVED_REQUEST_T&) { return REPLY_T { 200, "application/json", reply_body }; });
    const auto url = server.base_url() + "/launch/auth/request-code";
    test::LOG_CAPTURE_T log;

    const auto result = post_json (url, body);

    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.json.getProperty ("message", {}).toString(), juce::String::fromUTF8 ("déjà"));
    // body=33B, not 29, shows that the logged count is in UTF-8 bytes, not characters.
    EXPECT_EQ (log.lines(),
               juce::StringArray ("[auth] POST " + url + " body=33B",
                                  "[auth] POST " + url + " -> HTTP 200 body=" + juce::String (reply_body.size()) + "B"));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.target, "/launch/auth/request-code");
    // The server receives the body byte for byte as the UTF-8 of the string that was passed in.
    EXPECT_EQ (request.body, body.toStdString());

    // Each header line as it arrived, its name in any case: exactly one length (JUCE's URL writes
    // it for the POST data), one type, one client. A second length line makes nginx answer 400.
    EXPECT_EQ (request.header_values ("Content-Length"), std::vector<std::string> { "33" });
    EXPECT_EQ (request.header_values ("Content-Type"), std::vector<std::string> { "application/json" });
    EXPECT_EQ (request.header_values ("X-Sonvella-Client"), std::vector<std::string> { "sonvella-app/0.1.22" });

    // Besides the transport's Host, User-Agent and Accept, nothing else goes out.
    std::vector<std::string> others;
    // contains() is called with ignore-case set to true, so header names match in any letter case.
    for (const auto& name : request.header_names())
        if (juce::StringArray { "Host", "User-Agent", "Accept", "Content-Length", "Content-Type", "X-Sonvella-Client" }
                .contains (juce::String (name), true)
            == false)
            others.push_back (name);

    // GoogleTest evaluates the streamed message only when the check fails. That means
    // others.front() is never reached while others is empty.
    EXPECT_TRUE (others.empty()) << others.front();
}

namespace
{
// A JSON object of `size` bytes: {"message":"xxx..."}.
std::string json_of_size (size_t size)
{
    // open is 12 bytes and close is 2, so size must be at least 14. For 1 MiB, the filler is
    // 1048576 - 14 = 1048562 x's.
    const std::string open = R"({"message":")", close = R"("})";
    return open + std::string (size - open.size() - close.size(), 'x') + close;
}
} // namespace

TEST (HTTP_JSON_REQUEST, HostileServersEndInABoundedFailure)
{
    // A deadline of 2 s keeps the test short; the program's own is 30 s.
    REQUEST_LIMITS_T limits;
    limits.deadline_ms = 2000;
    // 1 MiB, 1048576 bytes, is the reply-size limit that the rows test from both sides: exactly 1
    // MiB is taken, and one byte more is abandoned.
    constexpr size_t MiB = 1024 * 1024;

    // Where a redirect points: it must never be asked anything.
    LOOPBACK_SERVER_T elsewhere ([] (const RECEIVED_REQUEST_T&) { return REPLY_T { 200, "application/json", R"({"token":"stolen"})" }; });
    // Sent as an extra header by the two redirect rows. The check after the loop shows whether
    // either call followed it.
    const auto location = "Location: " + elsewhere.base_url().toStdString() + "/launch/auth/request-code";

    struct ROW_T
    {
        const char* name;
        REPLY_T reply;
        bool ok;
        int status;
        juce::String error;
        // The end of the second POST log line, after "[auth] POST <url> -> ".
        juce::String post_outcome;
    };

    // Sends `first`, then repeated runs of 20 spaces, so the reply never finishes and only the
    // deadline ends the request.
    const auto trickle = [] (std::string first) { return test::repeated_parts (std::move (first), std::string (20, ' '), 50); };
    // A head with `framing` (a length or chunked coding), then `body`, then the connection closes.
    const auto cut_short = [] (int status, const std::string& framing, const std::string& body) {
        // Builds a head with the status, the JSON content type, the given framing line and
        // Connection: close, followed by the body. For example, "Content-Length: 100" with a
        // 15-byte body is logged as "cut short after 15B".
        return test::parts_then_close ({ "HTTP/1.1 " + std::to_string (status) + " Reply\r\nContent-Type: application/json\r\n"
                                             + framing + "\r\nConnection: close\r\n\r\n",
                                         body });
    };

    // An abandoned reply reports status 0 and network_error, even when its status line was read:
    // the 5 MB row is a 400, yet it does not give http_400. Redirects are not followed and keep
    // their status. In the chunked rows, F is hexadecimal 15, the length of {"token":"abc"}.
    const ROW_T rows[] = {
        { "302 to another server", { 302, "text/html", "", { location } }, false, 302, "http_302", "HTTP 302 body=0B" },
        { "307 to another server", { 307, "text/html", "", { location } }, false, 307, "http_307", "HTTP 307 body=0B" },
        { "a body of exactly 1 MiB", { 200, "application/json", json_of_size (MiB) }, true, 200, "", "HTTP 200 body=1048576B" },
        { "a body one byte over 1 MiB", { 200, "application/json", json_of_size (MiB + 1) }, false, 0, "network_error", "HTTP 200 reply larger than 1048576B; abandoned" },
        { "a 5 MB message", { 400, "application/json", R"({"error":"busy","message":")" + std::string (5000000, 'm') + R"("})" }, false, 0, "network_error", "HTTP 400 reply larger than 1048576B; abandoned" },
        { "an endless body", { 200, "", "", {}, test::repeated_parts (test::unbounded_head (200), std::string (65536, ' '), 0) }, false, 0, "network_error", "HTTP 200 reply larger than 1048576B; abandoned" },
        // 400 bytes a second: above the transfer library's floor of 100, so only the deadline ends it.
        { "a trickled body", { 200, "", "", {}, trickle (test::unbounded_head (200) + "[") }, false, 0, "network_error", "no complete reply within 2000 ms; abandoned" },
        { "a trickled head", { 200, "", "", {}, trickle ("HTTP/1.1 200 OK\r\nX-Padding: ") }, false, 0, "network_error", "no complete reply within 2000 ms; abandoned" },
        // The connection closes before the body is whole; what arrived is complete JSON all the same.
        { "an object short of its length", { 200, "", "", {}, cut_short (200, "Content-Length: 100", R"({"token":"abc"})") }, false, 0, "network_error", "HTTP 200 reply cut short after 15B; abandoned" },
        { "an error short of its length", { 403, "", "", {}, cut_short (403, "Content-Length: 4096", R"({"error":"not_invited"})") }, false, 0, "network_error", "HTTP 403 reply cut short after 23B; abandoned" },
        { "chunks without the last one", { 200, "", "", {}, cut_short (200, "Transfer-Encoding: chunked", "F\r\n{\"token\":\"abc\"}\r\n") }, false, 0, "network_error", "HTTP 200 reply cut short after 15B; abandoned" },
        { "a length of 1 MiB, then nothing", { 200, "", "", {}, cut_short (200, "Content-Length: 1048576", "") }, false, 0, "network_error", "HTTP 200 reply cut short after 0B; abandoned" },
        // Whole replies sent the same way are taken: the length and the closed connection agree.
        { "an object exactly its length", { 200, "", "", {}, cut_short (200, "Content-Length: 15", R"({"token":"abc"})") }, true, 200, "", "HTTP 200 body=15B" },
        { "chunks with the last one", { 200, "", "", {}, cut_short (200, "Transfer-Encoding: chunked", "F\r\n{\"token\":\"abc\"}\r\n0\r\n\r\n") }, true, 200, "", "HTTP 200 body=15B" },
    };

    // The same server answers both the POST and the GET, so each hostile reply is tried against
    // both calls. SCOPED_TRACE adds the row's name to every failure message.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto server = replying (row.reply);
        const auto url = server.base_url() + "/launch/auth/request-code";
        test::LOG_CAPTURE_T log;

        const auto posted = post_json (url, R"({"email":"a@b.co"})", limits);
        EXPECT_EQ (posted.ok, row.ok);
        EXPECT_EQ (posted.http_status, row.status);
        EXPECT_EQ (posted.error, row.error);
        // message is "Unable to reach <url>" only for failures with status 0. Redirect rows (302,
        // 307) and ok rows leave it empty.
        EXPECT_EQ (posted.message, row.ok || row.status != 0 ? juce::String() : "Unable to reach " + url);
        EXPECT_EQ (log.lines(), juce::StringArray ("[auth] POST " + url + " body=18B", "[auth] POST " + url + " -> " + row.post_outcome));

        const auto got = get_json (server.base_url() + "/launch/verify-token?token=t", limits);
        EXPECT_EQ (got.ok, row.ok);
        EXPECT_EQ (got.http_status, row.status);
        EXPECT_EQ (got.error, row.error);
        EXPECT_EQ (got.message, "");
        // GET adds no line of its own, so the POST's two lines are still the only ones.
        EXPECT_EQ (log.lines().size(), 2);
    }

    // Checked once after every row has run: neither POST nor GET reached the redirect target for
    // either 302 or 307.
    EXPECT_TRUE (elsewhere.requests().empty());
}

TEST (HTTP_JSON_REQUEST, GetSendsTheAddressAsGivenAndNoHeadersOfOurs)
{
    auto server = replying ({ 200, "application/json", "{}" });
    // The query holds percent-escapes. The target seen by the server must match them exactly,
    // neither decoded nor escaped again.
    const auto result = get_json (server.base_url() + "/launch/auth/google/poll?state=a%2Bb%2Fc%20d");

    EXPECT_TRUE (result.ok);
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].target, "/launch/auth/google/poll?state=a%2Bb%2Fc%20d");
    EXPECT_EQ (requests[0].body, "");

    // None of the headers that POST adds goes out with a GET.
    for (const auto* name : { "X-Sonvella-Client", "Content-Type", "Content-Length" })
        EXPECT_TRUE (requests[0].header_values (name).empty()) << name;
}

TEST (HTTP_JSON_REQUEST, ClientVersionIsTheAppVersion)
{
    // This is the value the X-Sonvella-Client header is checked against in the POST test.
    EXPECT_STREQ (CLIENT_VERSION, "0.1.22");
    EXPECT_STREQ (CLIENT_VERSION, APP_VERSION);
}

TEST (HTTP_JSON_REQUEST, DeliverResultRunsTheCallbackOnTheMessageThread)
{
    struct DELIVERY_T
    {
        std::atomic<bool> arrived { false };
        bool on_message_thread = false;
        AUTH_RESULT_T result;
    };

    // Shared so that the callback, the sending thread and the test all keep the record alive,
    // whichever of them finishes last.
    auto delivery = std::make_shared<DELIVERY_T>();
    AUTH_RESULT_T sent;
    sent.http_status = 403;
    sent.error = "not_invited";
    sent.message = "later";
    sent.json = juce::JSON::parse (R"({"a":"b"})");

    // sent is copied into the thread, so the thread does not depend on the test's local variable.
    std::thread sender ([delivery, sent] {
        deliver_result ([delivery] (const AUTH_RESULT_T& result) {
            delivery->on_message_thread = juce::MessageManager::existsAndIsCurrentThread();
            delivery->result = result;
            // arrived is an atomic and is set last. Once the main thread sees it as true, the two
            // fields written before it are visible.
            delivery->arrived = true;
        },
                        sent);
        // An empty callback drops its result.
        deliver_result ({}, sent);
    });

    // The callback must run on the message thread while the test waits here. It is also the
    // message thread, so that check should read true.
    const auto arrived = test::run_until ([&] { return delivery->arrived.load(); });
    // Joined before the ASSERT: if the ASSERT returned early, destroying a joinable std::thread
    // would call std::terminate.
    sender.join();
    ASSERT_TRUE (arrived);
    EXPECT_TRUE (delivery->on_message_thread);
    EXPECT_FALSE (delivery->result.ok);
    EXPECT_EQ (delivery->result.http_status, 403);
    EXPECT_EQ (delivery->result.error, "not_invited");
    EXPECT_EQ (delivery->result.message, "later");
    EXPECT_EQ (delivery->result.json.getProperty ("a", {}).toString(), "b");
    // Runs any messages still queued from this test, such as anything the empty-callback call
    // left, so none run during a later test.
    test::drain_messages();
}

namespace
{
// A throw-away self-signed certificate for 127.0.0.1 that no certificate store trusts.
struct SELF_SIGNED_T
{
    // The key is a fresh P-256 EC key, and the certificate is signed with that same key below.
    SELF_SIGNED_T()
        : key (EVP_PKEY_Q_keygen (nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free),
          certificate (X509_new(), X509_free)
    {
        auto* cert = certificate.get();
        // Version value 2 means X.509 v3, which extensions such as subjectAltName need.
        X509_set_version (cert, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (cert), 1);
        // Valid from a minute ago until an hour from now, so the dates are not why a client
        // refuses it.
        X509_gmtime_adj (X509_getm_notBefore (cert), -60);
        X509_gmtime_adj (X509_getm_notAfter (cert), 3600);
        X509_set_pubkey (cert, key.get());

        auto* name = X509_get_subject_name (cert);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed.
        X509_set_issuer_name (cert, name);

        // The address matches, so the only thing wrong with the certificate is that nobody trusts it.
        X509V3_CTX context;
        X509V3_set_ctx_nodb (&context);
        X509V3_set_ctx (&context, cert, cert, nullptr, nullptr, 0);
        auto* alt_name = X509V3_EXT_conf_nid (nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext (cert, alt_name, -1);
        X509_EXTENSION_free (alt_name);

        X509_sign (cert, key.get(), EVP_sha256());
    }

    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> key;
    std::unique_ptr<X509, decltype (&X509_free)> certificate;
};

// An HTTPS server on 127.0.0.1 that records the path of every request it gets to see.
class TLS_SERVER_T
{
public:
    // certificate is declared before server, so it is built first; the server's constructor needs
    // its certificate and key.
    TLS_SERVER_T()
        : server (certificate.certificate.get(), certificate.key.get())
    {
        // The pre-routing handler answers every request with {} before any routing, so every path
        // counts. Requests arrive on the server's threads, so paths is only touched under lock.
        server.set_pre_routing_handler ([this] (const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard<std::mutex> hold (lock);
            paths.push_back (request.path);
            response.set_content ("{}", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
        port = server.bind_to_any_port ("127.0.0.1");
        listening = std::thread ([this] { server.listen_after_bind(); });
    }

    ~TLS_SERVER_T()
    {
        // stop() ends listen_after_bind, which lets the listening thread be joined.
        server.stop();
        listening.join();
    }

    std::vector<std::string> seen_paths() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return paths;
    }

    SELF_SIGNED_T certificate;
    httplib::SSLServer server;
    int port = 0;

private:
    std::thread listening;
    mutable std::mutex lock;
    std::vector<std::string> paths;
};
} // namespace

TEST (HTTP_JSON_REQUEST, UntrustedCertificateIsANetworkErrorAndSendsNothing)
{
    TLS_SERVER_T server;
    ASSERT_TRUE (server.server.is_valid());
    ASSERT_GT (server.port, 0);
    const auto base = "https://127.0.0.1:" + juce::String (server.port);

    const auto posted = post_json (base + "/launch/auth/request-code", R"({"email":"a@b.co"})");
    EXPECT_FALSE (posted.ok);
    EXPECT_EQ (posted.http_status, 0);
    EXPECT_EQ (posted.error, "network_error");
    EXPECT_EQ (posted.message, "Unable to reach " + base + "/launch/auth/request-code");

    // The query carries a token, so the check below also shows that the token was never sent.
    const auto got = get_json (base + "/launch/verify-token?token=secret");
    EXPECT_FALSE (got.ok);
    EXPECT_EQ (got.http_status, 0);
    EXPECT_EQ (got.error, "network_error");

    // The server works for a client that skips verification; neither request of ours reached it.
    httplib::SSLClient probe ("127.0.0.1", server.port);
    // This client skips verification, so it proves the server is up and answering.
    probe.enable_server_certificate_verification (false);
    const auto probed = probe.Get ("/probe");
    ASSERT_TRUE (probed);
    EXPECT_EQ (probed->status, 200);
    // Only the probe's path was recorded, so neither post_json nor get_json got as far as sending
    // a request.
    EXPECT_EQ (server.seen_paths(), std::vector<std::string> { "/probe" });
}
} // namespace sonvella
