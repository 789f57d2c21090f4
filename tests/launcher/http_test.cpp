/*
 * Drives the launcher's HTTP client against servers run by the test itself, and compares what the
 * caller gets with what the server recorded. A typical test registers replies, builds a Client
 * from a Config, makes a call and reads the result. Failures come in two layers: a result without
 * a value means the call ended before a final response head was accepted, while a result with a
 * value can still carry body_error or stopped for what happened after the head. Request counts
 * show that a refused request was not sent, which the result alone cannot show. The redirect and
 * address rules are also checked as plain functions with no connection, and the last tests cover
 * text checking and status text.
 */
#include "launcher/http.hpp"
#include "tarn_shared/text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/http_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/trusted_tls.hpp"

namespace quell::http {
namespace {

using namespace std::chrono_literals;
using test::closed_port;
using test::HttpServer;
using test::RecordedRequest;
using test::Reply;

// The range goes into the header as given, with no check here, so a test can also pass a malformed
// value and see what the client does with it.
Request ranged(std::string url, std::string range) {
  Request r(std::move(url));
  r.headers.emplace_back("Range", std::move(range));
  return r;
}

// Either argument may be nullptr, which becomes an empty std::function; tests use this to leave
// one hook out.
StreamHooks hooks_of(std::function<bool(const Response&)> on_head,
                     std::function<bool(std::string_view)> on_data) {
  StreamHooks h;
  h.on_head = std::move(on_head);
  h.on_data = std::move(on_data);
  return h;
}

// The text repeats a to z: index 25 is 'z' and index 26 is 'a' again. A lost, doubled or shifted
// piece therefore shows up in a comparison unless the shift is a multiple of 26. Offset 1000, used
// by the resume test, falls on 'm' (1000 % 26 is 12), so a body wrongly sent from the start
// differs at once.
std::string bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The reply is fixed, so the Range header changes nothing in the answer; it is there to show that
// a caller's own header travels next to the configured User-Agent.
TEST(HttpClient, GetReturnsStatusHeadersAndBodyAndSendsTheUserAgent) {
  HttpServer server;
  Reply reply = Reply::text(200, "hello", "text/plain");
  // The blanks on both sides of the value must be gone when the caller reads it.
  reply.headers.emplace_back("X-Custom-Thing", "  some value ");
  server.reply("/a", reply);

  Client client(standard_config());
  auto r = client.fetch(ranged(server.url("/a"), "bytes=3-"), kNoLimit);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->reason, "OK");
  EXPECT_EQ(r->body, "hello");
  EXPECT_FALSE(r->body_error);
  EXPECT_EQ(r->header("x-custom-thing"), "some value");
  EXPECT_EQ(r->header("content-type"), "text/plain");
  EXPECT_EQ(r->header("X-Custom-Thing"), std::nullopt);  // names are lower case

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("user-agent"), "QuellMoorLauncher/0.3.0");
  EXPECT_EQ(seen[0].header("range"), "bytes=3-");
}

// The 2 s time-out differs from the standard 15 s, so finding it in the result shows that only the
// user agent was replaced and the other setting was carried over.
TEST(HttpClient, WithUserAgentReplacesAnyEarlierOne) {
  Config config;
  config.user_agent = "something else";
  config.connect_timeout = 2s;
  Config changed = with_user_agent(config);
  EXPECT_EQ(changed.user_agent, "QuellMoorLauncher/0.3.0");
  EXPECT_EQ(changed.connect_timeout, 2s);

  Config standard = standard_config();
  EXPECT_EQ(standard.user_agent, "QuellMoorLauncher/0.3.0");
  EXPECT_EQ(standard.connect_timeout, 15s);
  EXPECT_EQ(standard.response_timeout, 30s);
  EXPECT_EQ(standard.read_timeout, 30s);
  // With no limit on the whole call, a large download may run for as long as it needs, provided no
  // single wait exceeds the other time-outs.
  EXPECT_FALSE(standard.total_timeout);
}

// A server that answers counts as a success of the call whatever its status, so callers must look
// at status themselves. 204 is expected with an empty body because HTTP allows none there.
TEST(HttpClient, ErrorStatusesAreResponses) {
  HttpServer server;
  for (int status : {204, 404, 416, 500, 503}) {
    const std::string path = "/s" + std::to_string(status);
    server.reply(path, Reply::text(status, status == 204 ? "" : "body of " + path));
    Client client(standard_config());
    auto r = client.get(server.url(path), kNoLimit);
    ASSERT_TRUE(r.has_value()) << status << ": " << r.error().text;
    EXPECT_EQ(r->status, status);
    EXPECT_EQ(r->body, status == 204 ? "" : "body of " + path);
  }
}

// Covers a relative Location (301) followed by an absolute one (307). Headers and body have to
// start afresh at each hop, or X-From, Location and the "moved" text of the earlier answers would
// leak into the final response.
TEST(HttpClient, FollowsRedirectsAndReportsTheFinalResponse) {
  HttpServer server;
  Reply first = Reply::redirect("/second", 301);
  first.headers.emplace_back("X-From", "first");
  first.body = "moved; this text is not part of the answer";
  server.reply("/first", first);
  server.reply("/second", Reply::redirect(server.url("/final"), 307));
  server.reply("/final", Reply::text(200, "arrived"));

  Client client(standard_config());
  auto r = client.get(server.url("/first"), kNoLimit);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "arrived");
  EXPECT_EQ(r->header("x-from"), std::nullopt);
  EXPECT_EQ(r->header("location"), std::nullopt);
  EXPECT_EQ(server.count("/final"), 1u);
}

// The reply points back to its own path, so only the client's limit on redirects can end the call.
TEST(HttpClient, ARedirectLoopEndsWithAnError) {
  HttpServer server;
  server.reply("/loop", Reply::redirect("/loop"));
  Client client(standard_config());
  auto r = client.get(server.url("/loop"), kNoLimit);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().text.find("redirects"), std::string::npos) << r.error().text;
  EXPECT_EQ(server.count("/loop"), 11u);  // the first request and ten redirects
}

TEST(HttpClient, RedirectsToOtherSchemesAreRefused) {
  HttpServer server;
  test::TempDir dir;
  // The file really exists, so a client that followed the redirect would read it and succeed. The
  // failure below therefore comes from the refusal and not from a missing file.
  test::write_file(dir / "secret", "local file");
  server.reply("/away", Reply::redirect("file://" + (dir / "secret").string()));
  Client client(standard_config());
  auto r = client.get(server.url("/away"), kNoLimit);
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(r.error().text.empty());
}

TEST(HttpClient, PostsCompactJson) {
  HttpServer server;
  // The handler pastes the received body into its answer unparsed, so any added space or reordered
  // key would show in the echoed text.
  server.route("POST", "/api/signin", [](const RecordedRequest& req) {
    return Reply::json(200, "{\"echo\":" + req.body + "}");
  });
  Client client(with_user_agent({}));
  auto r = client.post_json(server.url("/api/signin"), R"({"a":1,"b":"x"})", 1024);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->body, R"({"echo":{"a":1,"b":"x"}})");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  // libcurl can add "Expect: 100-continue" to a POST and then wait for the server's go-ahead
  // before it sends the body; the header must be absent here.
  EXPECT_EQ(seen[0].header("expect"), std::nullopt);
  EXPECT_EQ(seen[0].body, R"({"a":1,"b":"x"})");
}

// The limit is inclusive: 1000 bytes pass and 1001 do not. Going over it leaves the call with a
// value and its status, but the body is emptied and not cut to size, so a caller has to check
// body_error before using the body. The stopped flag stays false, since no hook or cancel flag
// ended the transfer.
TEST(HttpClient, BodiesOverTheLimitAreNotRead) {
  HttpServer server;
  server.reply("/exact", Reply::text(200, bytes(1000)));
  server.reply("/declared", Reply::text(200, bytes(1001)));
  // The body comes in pieces of 700 bytes: the first is under the limit of 1000, and the second
  // brings the total to 1400. The limit must therefore be applied to the running total and not to
  // each piece.
  Reply chunked = Reply::text(200, bytes(5000));
  chunked.chunked = true;
  chunked.chunk_size = 700;
  server.reply("/chunked", chunked);

  Client client(standard_config());
  auto exact = client.get(server.url("/exact"), 1000);
  ASSERT_TRUE(exact.has_value()) << exact.error().text;
  EXPECT_EQ(exact->body.size(), 1000u);
  EXPECT_FALSE(exact->body_error);

  for (const char* path : {"/declared", "/chunked"}) {
    auto r = client.get(server.url(path), 1000);
    ASSERT_TRUE(r.has_value()) << path << ": " << r.error().text;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "") << path;
    EXPECT_EQ(r->body_error, "response body is larger than 1000 bytes") << path;
    EXPECT_FALSE(r->stopped);
  }
}

TEST(HttpClient, NoResponseIsAnErrorInLibcurlsWords) {
  Client client(standard_config());
  auto refused = client.get("http://127.0.0.1:" + std::to_string(closed_port()) + "/", kNoLimit);
  ASSERT_FALSE(refused.has_value());
  // The first letter is left out so that both "Connect" and "connect" match.
  EXPECT_NE(refused.error().text.find("onnect"), std::string::npos) << refused.error().text;

  // The client has to turn down other schemes, text that is no address and an empty address, each
  // with a message to show.
  for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/hostname", "no scheme at all", ""}) {
    auto r = client.get(url, kNoLimit);
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_FALSE(r.error().text.empty());
  }
}

// A line break inside a header value would end that header and make "X-Evil: 1" a header of its
// own. The whole request is refused and nothing goes out, as the count of 0 shows; the value is
// not trimmed and sent.
TEST(HttpClient, RequestHeadersCannotSmuggleLines) {
  HttpServer server;
  server.reply("/", Reply::text(200, "x"));
  Client client(standard_config());
  auto r = client.fetch(ranged(server.url("/"), "bytes=0-\r\nX-Evil: 1"), kNoLimit);
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(server.count("/"), 0u);
}

// The certificate is checked during the TLS handshake, before any HTTP is sent, so the server
// records no request.
TEST(HttpClient, ASelfSignedServerIsRefused) {
  auto server = HttpServer::tls();
  server->reply("/manifest.json", Reply::text(200, "{}"));
  Client client(standard_config());
  auto r = client.get(server->url("/manifest.json"), kNoLimit);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().text.find("certificate"), std::string::npos) << r.error().text;
  EXPECT_EQ(server->count("/manifest.json"), 0u);
}

// libcurl reads the scheme in any letter case and with one to three
// slashes: each of these spellings really goes over TLS (the self-signed
// server is refused), so a request sent with it must never be redirected
// to plain HTTP.
TEST(HttpClient, ARequestOverHttpsIsRedirectedOnlyToHttpsWhateverTheSpelling) {
  auto server = HttpServer::tls();
  const std::string tail = fmt::format("127.0.0.1:{}/auth/signin", server->port());
  Client client(standard_config());
  // The last two spellings have one and three slashes. Each is joined to the same host, port and
  // path, so only the scheme's form varies.
  for (const char* scheme : {"https://", "HTTPS://", "Https://", "https:/", "https:///"}) {
    Request post(scheme + tail);
    post.json_body = R"({"password":"pw"})";
    auto r = client.fetch(post, kNoLimit);
    ASSERT_FALSE(r.has_value()) << scheme;
    EXPECT_NE(r.error().text.find("certificate"), std::string::npos)
        << scheme << ": " << r.error().text;
    EXPECT_STREQ(redirect_schemes(post), "https") << scheme;

    Request get(scheme + tail);
    EXPECT_STREQ(redirect_schemes(get), "https") << scheme;
  }
  // The third address has no scheme and names port 443. It still gets "http,https", because the
  // scheme decides and the port does not.
  for (const char* url : {"http://127.0.0.1/a", "HTTP://127.0.0.1/a", "127.0.0.1:443/a"}) {
    Request post(url);
    post.json_body = "{}";
    EXPECT_STREQ(redirect_schemes(post), "http,https") << url;
    EXPECT_STREQ(redirect_schemes(Request(url)), "http,https") << url;
  }
  // Five POSTs carrying a password were attempted above, and none of them got past the handshake.
  EXPECT_EQ(server->requests().size(), 0u);
}

using test::TrustedTls;

// One way of making the request. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct RedirectCase {
  const char* name;
  bool post;
  bool streamed;
};

class HttpsRedirect : public ::testing::TestWithParam<RedirectCase> {};

// Whatever the request, one that starts on https follows a redirect to
// another https address and refuses one to plain http without sending
// anything there; the refusal is marked as one no retry can mend.
TEST_P(HttpsRedirect, NeverLeadsToPlainHttp) {
  const RedirectCase& c = GetParam();
  TrustedTls tls;
  // This server has a working /target as well, so a redirect followed to it would succeed with "in
  // the clear". That makes the count of 0 at the end meaningful.
  HttpServer plain;
  const std::string method = c.post ? "POST" : "GET";
  // The returned handler keeps its own copy of the body, because it runs long after this lambda's
  // parameter is gone.
  const auto answer = [](std::string body) {
    return [body](const RecordedRequest&) { return Reply::text(200, body); };
  };
  plain.route(method, "/target", answer("in the clear"));
  tls->route(method, "/target", answer("over tls"));
  // Status 307 keeps the method and body. With 301 or 302 a POST may turn into a GET, which would
  // miss the route registered for POST. The handler holds the servers by reference, so they must
  // outlive every call.
  tls->route(method, "/to-plain",
             [&](const RecordedRequest&) { return Reply::redirect(plain.url("/target"), 307); });
  tls->route(method, "/to-tls",
             [&](const RecordedRequest&) { return Reply::redirect(tls->url("/target"), 307); });

  Client client(standard_config());
  const auto call = [&](const std::string& path) {
    Request request(tls->url(path));
    if (c.post) request.json_body = R"({"token":"t"})";
    if (!c.streamed) return client.fetch(request, kNoLimit);
    // Empty hooks take no data and a streamed response has an empty body, which is why the body is
    // compared only for calls that are not streamed.
    return client.stream(request, {});
  };
  auto followed = call("/to-tls");
  ASSERT_TRUE(followed.has_value()) << followed.error().text;
  EXPECT_EQ(followed->status, 200);
  if (!c.streamed) {
    EXPECT_EQ(followed->body, "over tls");
  }

  auto refused = call("/to-plain");
  ASSERT_FALSE(refused.has_value());
  // Lets a caller tell a refusal by rule from a passing network failure, which might be worth
  // another attempt.
  EXPECT_TRUE(refused.error().for_safety);
  EXPECT_EQ(refused.error().text,
            fmt::format("refused to follow a redirect to {} (only https addresses are followed "
                        "here)",
                        plain.url("/target")));
  EXPECT_EQ(plain.requests().size(), 0u);
}

const RedirectCase REDIRECT_CASES[] = {
    {"get", false, false}, {"post", true, false}, {"streamed_get", false, true}};

// The last argument names each case, giving for example
// Requests/HttpsRedirect.NeverLeadsToPlainHttp/streamed_get, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Requests, HttpsRedirect, ::testing::ValuesIn(REDIRECT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, ARefusedRedirectShowsItsAddressOnOneShortLine) {
  HttpServer server;
  server.reply("/away", Reply::redirect("file:///\u0085" + std::string(300, 'a')));
  Client client(standard_config());
  auto r = client.get(server.url("/away"), kNoLimit);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().for_safety) << r.error().text;
  EXPECT_EQ(r.error().text, "refused to follow a redirect to file:///\\u{85}" +
                                std::string(190, 'a') +
                                "... (only http and https addresses are followed here)");
}

// The refusal is the bare reason; a failed call puts it in brackets after the address.
struct RedirectRuleCase {
  const char* from;
  const char* location;
  const char* refusal;  // nullptr: followed
};

// Each redirect is judged by where the request stands and where the
// server's Location (resolved against it) leads.
TEST(HttpClient, RedirectRulesByWhereTheRequestStandsAndWhereItWouldGo) {
  const char* only_tls = "only https addresses are followed here";
  const char* only_web = "only http and https addresses are followed here";
  const char* this_machine =
      "a request to this machine in the clear is only redirected to this machine or to https";
  const RedirectRuleCase cases[] = {
      {"http://127.0.0.1:8080/auth/signin", "/auth/v2/signin", nullptr},
      {"http://127.0.0.1:8080/auth/signin", "v2/signin", nullptr},
      {"http://127.0.0.1:8080/auth/signin", "http://localhost:9/signin", nullptr},
      {"http://127.0.0.1:8080/auth/signin", "http://127.9.9.9/signin", nullptr},
      {"http://127.0.0.1:8080/auth/signin", "http://[::1]:9/signin", nullptr},
      {"http://127.0.0.1:8080/auth/signin", "https://auth.example.com/signin", nullptr},
      {"http://127.0.0.1:8080/auth/signin", "HTTPS://auth.example.com/signin", nullptr},
      {"http://localhost/auth/signin", "http://192.0.2.1/", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "http://192.0.2.1/signin", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "HTTP://auth.example.com/signin", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "//192.0.2.1/signin", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "http://127.0.0.1@192.0.2.1/", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "http://127.0.0.1.example.com/", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "http://0.0.0.0:8080/signin", this_machine},
      {"http://[::1]:8080/auth/signin", "http://[::2]/signin", this_machine},
      {"http://127.0.0.1:8080/auth/signin", "file:///etc/passwd", only_web},
      {"https://auth.example.com/signin", "https://login.example.com/signin", nullptr},
      {"https://auth.example.com/signin", "/v2/signin", nullptr},
      {"https://auth.example.com/signin", "http://auth.example.com/signin", only_tls},
      {"https://auth.example.com/signin", "http://127.0.0.1/signin", only_tls},
      {"https://auth.example.com/signin", "ftp://auth.example.com/", only_tls},
      {"http://cdn.example.com/pic.png", "http://mirror.example.com/pic.png", nullptr},
      {"http://cdn.example.com/pic.png", "gopher://mirror.example.com/", only_web},
  };
  for (const auto& c : cases) {
    const auto refusal = redirect_refusal(c.from, c.location);
    // The two outcomes need separate checks, since a std::string must not be built from nullptr.
    if (c.refusal)
      EXPECT_EQ(refusal, std::optional<std::string>(c.refusal)) << c.from << " -> " << c.location;
    else
      EXPECT_EQ(refusal, std::nullopt) << c.from << " -> " << c.location;
  }
}

// Each server's /target has its own body, so the expected text also tells which server answered.
struct LoopbackRedirectCase {
  const char* path;      // on the loopback server, where the call starts
  const char* answered;  // the body that answers; nullptr: refused
};

// A POST in the clear to this machine (a local account service) follows a
// redirect to this machine or to https, and refuses one to plain http
// anywhere else before connecting there. The other host is the test's own
// server reached as 0.0.0.0, which is not a loopback address: had the
// redirect been followed, it would have got the request. A redirect chain
// is judged hop by hop: once on https, plain http is refused even though
// the call started on plain http.
TEST(HttpClient, ARequestInTheClearToThisMachineStaysOnItOrMovesToHttps) {
  TrustedTls tls;
  HttpServer local;
  HttpServer other;
  const auto answer = [](std::string body) {
    return [body](const RecordedRequest&) { return Reply::text(200, body); };
  };
  // The target is captured by value because the callers pass temporary strings, while the handler
  // runs later.
  const auto redirect = [](std::string to) {
    return [to](const RecordedRequest&) { return Reply::redirect(to, 307); };
  };
  const std::string other_host = fmt::format("0.0.0.0:{}", other.port());
  other.route("POST", "/target", answer("on another host"));
  local.route("POST", "/target", answer("on this machine"));
  tls->route("POST", "/target", answer("over tls"));
  local.route("POST", "/to-other", redirect(fmt::format("http://{}/target", other_host)));
  local.route("POST", "/to-other-no-scheme", redirect(fmt::format("//{}/target", other_host)));
  local.route("POST", "/to-localhost",
              redirect(fmt::format("http://localhost:{}/target", local.port())));
  local.route("POST", "/to-tls", redirect(tls->url("/target")));
  // Two hops: the move from this machine to TLS is followed, then the one back to local's /target
  // is refused, although both ends of the chain are on this machine. That is why local counts a
  // single request for /target at the end.
  local.route("POST", "/via-tls", redirect(tls->url("/back-to-plain")));
  tls->route("POST", "/back-to-plain", redirect(local.url("/target")));

  const LoopbackRedirectCase cases[] = {
      {"/to-localhost", "on this machine"}, {"/to-tls", "over tls"}, {"/to-other", nullptr},
      {"/to-other-no-scheme", nullptr},     {"/via-tls", nullptr},
  };
  Client client(standard_config());
  for (const auto& c : cases) {
    Request post(local.url(c.path));
    post.json_body = R"({"password":"correct horse"})";
    auto r = client.fetch(post, kNoLimit);
    if (c.answered) {
      ASSERT_TRUE(r.has_value()) << c.path << ": " << r.error().text;
      EXPECT_EQ(r->body, c.answered) << c.path;
    } else {
      ASSERT_FALSE(r.has_value()) << c.path;
      EXPECT_TRUE(r.error().for_safety) << c.path;
      EXPECT_TRUE(r.error().text.starts_with("refused to follow a redirect to ")) << r.error().text;
    }
  }
  EXPECT_EQ(other.requests().size(), 0u);
  EXPECT_EQ(local.count("/target"), 1u);  // only the redirect to localhost
}

// True needs both things at once: a scheme other than https and a host that is not this machine.
struct ClearCase {
  const char* url;
  bool in_clear;
};

// What would travel unencrypted to another machine, read as libcurl reads
// the address (a missing scheme is http).
TEST(HttpClient, TellsAddressesSentInTheClearToAnotherMachine) {
  const ClearCase cases[] = {
      {"https://auth.example.com/api", false},
      {"HTTPS://auth.example.com/api", false},
      {"http://127.0.0.1:8080/api", false},
      {"http://127.45.6.7/api", false},
      {"http://localhost:9/api", false},
      {"HTTP://LOCALHOST/api", false},
      {"http://[::1]:9/api", false},
      {"http://[::ffff:127.0.0.1]/api", false},
      {"http://auth.example.com/api", true},
      {"HTTP://auth.example.com/api", true},
      {"auth.example.com/api", true},
      {"http://0.0.0.0:9/api", true},
      {"http://10.0.0.1/api", true},
      {"http://[::2]/api", true},
      {"http://localhost.example.com/api", true},
      {"http://127.0.0.1.example.com/api", true},
      {"ftp://ftp.example.com/api", true},
  };
  for (const auto& c : cases) EXPECT_EQ(in_clear_off_this_machine(c.url), c.in_clear) << c.url;
}

TEST(HttpClient, ResponseTimeOutEndsAWaitForTheHead) {
  HttpServer server;
  Reply late = Reply::text(200, "late");
  // The head is held back far beyond the 300 ms allowed. The bound of 5 s below leaves room for a
  // slow test machine and still proves that the client did not wait the 20 s out.
  late.head_delay = 20s;
  server.reply("/late", late);
  Config config = standard_config();
  config.response_timeout = 300ms;
  Client client(config);
  const auto start = std::chrono::steady_clock::now();
  auto r = client.get(server.url("/late"), kNoLimit);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().text.find("timed out"), std::string::npos) << r.error().text;
  EXPECT_LT(took, 5s);
}

TEST(HttpClient, ReadTimeOutEndsAStalledBody) {
  HttpServer server;
  // Pauses shorter than the time-out, adding up to more than it: read whole.
  Reply steady = Reply::text(200, bytes(500));
  // 500 bytes in pieces of 100 with 150 ms pauses take about 750 ms, over twice the time-out of
  // 300 ms, but each pause is only half of it. The body arrives whole only if the clock starts
  // again with each piece.
  steady.chunk_size = 100;
  steady.chunk_delay = 150ms;
  server.reply("/steady", steady);
  // After the head, the body's first piece is 20 s away.
  Reply slow = steady;
  slow.chunk_delay = 20s;
  server.reply("/slow", slow);

  Config config = standard_config();
  config.read_timeout = 300ms;
  Client client(config);
  auto steady_read = client.get(server.url("/steady"), kNoLimit);
  ASSERT_TRUE(steady_read.has_value()) << steady_read.error().text;
  EXPECT_FALSE(steady_read->body_error);
  EXPECT_EQ(steady_read->body.size(), 500u);

  const auto start = std::chrono::steady_clock::now();
  auto r = client.get(server.url("/slow"), kNoLimit);
  ASSERT_TRUE(r.has_value()) << r.error().text;  // the head came
  EXPECT_EQ(r->status, 200);
  ASSERT_TRUE(r->body_error);
  EXPECT_NE(r->body_error->find("timed out"), std::string::npos) << *r->body_error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// 100 bytes in pieces of 10 need about 1.5 s, so the limit of 500 ms strikes in the middle of the
// body. The read time-out stays at 30 s and cannot be the cause. Since the head had arrived, the
// failure is a body_error on a response and not a failed call.
TEST(HttpClient, WholeCallTimeOutWhenConfigured) {
  HttpServer server;
  Reply slow = Reply::text(200, bytes(100));
  slow.chunk_size = 10;
  slow.chunk_delay = 150ms;  // steady progress, never idle long
  server.reply("/slow", slow);
  Config config = standard_config();
  config.total_timeout = 500ms;
  Client client(config);
  auto r = client.get(server.url("/slow"), kNoLimit);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(r->body_error);
  EXPECT_NE(r->body_error->find("timed out"), std::string::npos) << *r->body_error;
}

// The connection ends after 400 of 1000 bytes. Those 400 are dropped, so a caller cannot take a
// partial body for a whole one.
TEST(HttpClient, ATruncatedBodyIsABodyError) {
  HttpServer server;
  Reply cut = Reply::text(200, bytes(1000));
  cut.cut_after = 400;
  server.reply("/cut", cut);
  Client client(standard_config());
  auto r = client.get(server.url("/cut"), kNoLimit);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "");
  ASSERT_TRUE(r->body_error);
  EXPECT_FALSE(r->body_error->empty());
}

TEST(HttpClient, StreamHandsOverTheHeadThenTheBodyInOrder) {
  HttpServer server;
  // Far more than libcurl hands over in one write, so the hook gets the body in several pieces and
  // their order matters.
  const std::string content = bytes(300'000);
  server.serve_bytes("/pkg.zip", content);

  Client client(standard_config());
  std::vector<std::string> events;
  std::string received;
  auto hooks = hooks_of(
      [&](const Response& head) {
        events.push_back(std::to_string(head.status) + " " +
                         std::string(head.header("content-range").value_or("-")));
        return true;
      },
      [&](std::string_view data) {
        // Notes only the first piece after the head, so the list of events stays the same however
        // many pieces the body is split into.
        if (events.size() == 1) events.push_back("data");
        received.append(data);
        return true;
      });
  auto r = client.stream(ranged(server.url("/pkg.zip"), "bytes=1000-"), hooks);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->status, 206);
  // The data went to the hook, so the response holds no second copy of it.
  EXPECT_EQ(r->body, "");
  EXPECT_FALSE(r->body_error);
  EXPECT_EQ(events, (std::vector<std::string>{"206 bytes 1000-299999/300000", "data"}));
  EXPECT_EQ(received, content.substr(1000));
}

// Checks the test server itself, since the streaming test relies on its range replies.
TEST(TestHttpServer, RangeRepliesAreExact) {
  HttpServer server;
  server.serve_bytes("/f", "0123456789");
  struct Case {
    std::optional<std::string> range;
    int status;
    std::string content_range;  // "-": none
    std::string body;
  };
  // The content has 10 bytes, so 9 is the last valid start. "bytes=9-" gives the single byte "9",
  // while 10 and 11 lie past the end and give 416 with only the total size. The closed range 2-5
  // is ignored and gets the whole content with status 200, so a caller must look at the status
  // before it treats a body as a continuation.
  const Case cases[] = {
      {std::nullopt, 200, "-", "0123456789"},      {"bytes=0-", 206, "bytes 0-9/10", "0123456789"},
      {"bytes=4-", 206, "bytes 4-9/10", "456789"}, {"bytes=9-", 206, "bytes 9-9/10", "9"},
      {"bytes=10-", 416, "bytes */10", ""},        {"bytes=11-", 416, "bytes */10", ""},
      {"bytes=2-5", 200, "-", "0123456789"},  // only open ranges are honoured
  };
  Client client(standard_config());
  for (const auto& c : cases) {
    auto r = client.fetch(c.range ? ranged(server.url("/f"), *c.range) : Request(server.url("/f")),
                          kNoLimit);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_EQ(r->status, c.status) << c.range.value_or("none");
    EXPECT_EQ(r->header("content-range").value_or("-"), c.content_range);
    EXPECT_EQ(r->header("accept-ranges"), "bytes");
    EXPECT_EQ(r->body, c.body);
  }
}

// A hook that returns false ends the transfer by choice: the result has a value and stopped is
// set, with no body_error. Stopping at the head must also keep the data hook from running at all.
TEST(HttpClient, StreamHooksCanStopTheTransfer) {
  HttpServer server;
  server.serve_bytes("/big", bytes(2'000'000));
  Client client(standard_config());

  int data_calls = 0;
  auto at_head = client.stream(Request(server.url("/big")),
                               hooks_of([](const Response&) { return false; },
                                        [&](std::string_view) { return ++data_calls, true; }));
  ASSERT_TRUE(at_head.has_value()) << at_head.error().text;
  EXPECT_TRUE(at_head->stopped);
  EXPECT_FALSE(at_head->body_error);
  EXPECT_EQ(data_calls, 0);

  std::size_t got = 0;
  auto in_body =
      client.stream(Request(server.url("/big")), hooks_of(nullptr, [&](std::string_view d) {
                      got += d.size();
                      // Turns false with the piece that brings the total to 100,000 or more, so
                      // the transfer ends well short of the 2,000,000 bytes. The missing head hook
                      // counts as consent to go on.
                      return got < 100'000;
                    }));
  ASSERT_TRUE(in_body.has_value()) << in_body.error().text;
  EXPECT_TRUE(in_body->stopped);
  EXPECT_FALSE(in_body->body_error);
  EXPECT_LT(got, 2'000'000u);
}

TEST(HttpClient, TheCancelFlagStopsASlowTransfer) {
  HttpServer server;
  Reply slow = Reply::text(200, bytes(1000));
  slow.chunk_size = 10;
  // When the flag is set at 200 ms, the next piece is still almost 10 s away. The client must
  // therefore watch the flag while it waits, not just when data arrives, to finish within 5 s.
  slow.chunk_delay = 10s;
  server.reply("/slow", slow);
  Client client(standard_config());
  std::atomic<bool> cancel = false;
  Request request(server.url("/slow"));
  request.cancel = &cancel;
  // Runs the call while another thread sets the flag after 200 ms.
  auto cancelled_after_a_while = [&](auto call) {
    cancel = false;
    std::thread canceller([&] {
      std::this_thread::sleep_for(200ms);
      cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    auto r = call();
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    return r;
  };

  auto streamed = cancelled_after_a_while([&] { return client.stream(request, {}); });
  ASSERT_TRUE(streamed.has_value()) << streamed.error().text;
  EXPECT_TRUE(streamed->stopped);
  EXPECT_FALSE(streamed->body_error);

  // The same event is reported in another way here: fetch promises a whole body, so a cancelled
  // one is a body_error with an empty body, while stream only sets stopped.
  auto whole = cancelled_after_a_while([&] { return client.fetch(request, kNoLimit); });
  ASSERT_TRUE(whole.has_value()) << whole.error().text;
  EXPECT_EQ(whole->body, "");
  EXPECT_EQ(whole->body_error, "the transfer was cancelled");

  // Relies on the flag still being set from the run above.
  auto before = client.stream(request, {});
  EXPECT_FALSE(before.has_value());  // set before the head: no response
}

// A 204 brings no data, so a client that reported the head together with the first piece of the
// body would not report it here. The hook has to run exactly once.
TEST(HttpClient, StreamReportsAHeadWithAnEmptyBody) {
  HttpServer server;
  server.reply("/empty", Reply::text(204, ""));
  Client client(standard_config());
  int heads = 0;
  auto r =
      client.stream(Request(server.url("/empty")),
                    hooks_of([&](const Response& h) { return ++heads, h.status == 204; }, nullptr));
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(heads, 1);
}

// Names under .invalid do not resolve, so the answer can only have come through the proxy. A proxy
// is sent the full address in the request line, hence the route registered under a whole URL.
TEST(HttpClient, UsesAProxyFromTheEnvironment) {
  HttpServer proxy;
  proxy.route("GET", "http://updates.quellmoor.invalid/m.json",
              [](const RecordedRequest&) { return Reply::text(200, "via proxy"); });
  // The variables are set before the client is built and stay in place until the call is over. The
  // lower-case name matters, as libcurl does not read HTTP_PROXY for http addresses. Both
  // spellings of no_proxy are unset because either could exempt the host.
  test::ScopedEnv env("http_proxy", proxy.url("").c_str());
  test::ScopedEnv no("no_proxy", nullptr);
  test::ScopedEnv no_upper("NO_PROXY", nullptr);
  Client client(standard_config());
  auto r = client.get("http://updates.quellmoor.invalid/m.json", kNoLimit);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->body, "via proxy");
}

// The third response has an empty body, which is valid UTF-8, so its error can only come from
// body_error, passed on unchanged. A caller can thus check body_text alone and miss neither kind
// of failure.
TEST(HttpText, BodyTextChecksUtf8AndCarriesBodyErrors) {
  Response ok;
  ok.body = "gr\xC3\xBC\xC3\x9F";
  EXPECT_EQ(body_text(ok), "gr\xC3\xBC\xC3\x9F");
  Response bad;
  bad.body = "\xFF";
  EXPECT_EQ(body_text(bad).error(), "response body is not valid UTF-8");
  Response failed;
  failed.body_error = "transfer closed";
  EXPECT_EQ(body_text(failed).error(), "transfer closed");
}

TEST(HttpText, Utf8Validation) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  // Well-formed bytes are not enough; the value they stand for counts too. C0 AF spells 2F in two
  // bytes where one would do, ED A0 80 is U+D800 and F4 90 80 80 is U+110000, just past the last
  // code point. The final case gives its length, because a view made from the bare literal would
  // end at the zero byte and test only "a".
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},           // é
      {"\xE2\x82\xAC", true},       // €
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"\x80", false},              // lone continuation
      {std::string_view("a\0b", 3), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tarn_shared::valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// A code without a standard reason gives the number alone, with no space after it.
TEST(HttpText, StatusTextHasTheStandardReason) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(204), "204 No Content");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(599), "599");
}

}  // namespace
}  // namespace quell::http
