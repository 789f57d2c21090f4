/*
 * Runs HTTP requests through libcurl, one blocking call at a time, and hands back either a
 * response or a failure. Each call resets the client's kept handle, builds a Transfer on the stack
 * and points libcurl's callbacks at it; those parse headers, vet redirects, pass body data to the
 * caller's hooks and check the time limits. What the Transfer recorded then decides the result: an
 * error before the final response head is a Failure, a later one is noted in the Response.
 * Whole-body reads are built on the streaming call with hooks that collect up to a limit. The URL
 * helpers at the end settle which redirects may be followed, with libcurl's own parser.
 */
#include "launcher/http.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <curl/curl.h>
#include <fmt/format.h>

#include "launcher/json_record.hpp"
#include "launcher/version.hpp"
#include "tarn_shared/text.hpp"

namespace quell::http {

using Clock = std::chrono::steady_clock;

// The pair of libcurl handles a Client keeps between calls. Either may be null when libcurl cannot
// create it, which stream checks before use.
struct Client::Handle {
  CURL* curl = nullptr;
  CURLM* multi = nullptr;  // drives the transfer so waits stay short
  Handle() : curl(curl_easy_init()), multi(curl_multi_init()) {}
  ~Handle() {
    // The easy handle goes first; perform_watched has already detached it from the multi handle by
    // then.
    if (curl) curl_easy_cleanup(curl);
    if (multi) curl_multi_cleanup(multi);
  }
  // A copy would clean up the same two handles twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

namespace {

// Owns the request's header list. libcurl reads the list during the transfer without copying it,
// so this must outlive perform_watched.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list intact, so `list` is
    // replaced only on success and the destructor can still free it.
    auto* grown = curl_slist_append(list, line.c_str());
    if (!grown) return false;
    list = grown;
    return true;
  }
};

// Trims blanks at both ends, and line ends at the back only. The result is a view into the
// argument's text and lives no longer than that.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A 304, or a 3xx without a Location, counts as a final response and is given to the caller like
// any other.
bool is_redirect(const Response& head) {
  return head.status >= 300 && head.status < 400 && head.status != 304 &&
         head.header("location").has_value();
}

// What one call collects while libcurl runs it.
struct Transfer {
  // Config and hooks are held by reference, so both must outlive the transfer. Constructing this
  // also starts the clocks, so the response time-out covers name resolution and connecting too.
  Transfer(CURL* c, const Config& cfg, const StreamHooks& h, const std::atomic<bool>* flag)
      : curl(c), config(cfg), hooks(h), cancel(flag) {}

  CURL* curl;
  const Config& config;
  const StreamHooks& hooks;
  const std::atomic<bool>* cancel = nullptr;

  // Holds the latest response's head while libcurl runs; the body is not stored here but goes to
  // hooks.on_data.
  Response response;
  bool headers_done = false;  // the final response's header block has ended
  bool head_sent = false;     // hooks.on_head has been called
  bool cancelled = false;
  std::string own_error;                           // a failure this file detected (time-outs)
  Clock::time_point waiting_since = Clock::now();  // for the response time-out
  Clock::time_point last_data = Clock::now();      // for the per-read time-out
  Clock::time_point window_start = Clock::now();   // for the speed floor
  std::uint64_t window_bytes = 0;                  // body bytes since window_start
  std::string redirect_to;                         // the last redirect's Location
  std::string refusal;  // why that redirect may not be followed; empty when it may

  // Marks the head as sent before calling the hook, so the hook runs at most once even when it
  // refuses. A refusal sets `stopped`, which tells stream that the early end was wanted and is no
  // error.
  bool send_head() {
    head_sent = true;
    if (!hooks.on_head) return true;
    if (hooks.on_head(response)) return true;
    response.stopped = true;
    return false;
  }

  // False stops the transfer.
  bool header_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // The blank line that closes a header block is empty once its line end is stripped.
    if (line.empty()) {
      return end_of_head();
    } else if (line.starts_with("HTTP/")) {
      status_line(line);
    } else if (line.front() == ' ' || line.front() == '\t') {
      // The continuation joins the previous value with one space; one that comes before any header
      // is dropped.
      if (!response.headers.empty())  // a folded continuation of the previous header
        response.headers.back().second.append(" ").append(trim_ows(line));
    } else if (auto colon = line.find(':'); colon != line.npos) {
      // Names are stored in lower case because Response::header compares exactly: "Content-Type:
      // text/html" becomes "content-type" with "text/html".
      response.headers.emplace_back(tarn_shared::ascii_lower(trim_ows(line.substr(0, colon))),
                                    std::string(trim_ows(line.substr(colon + 1))));
    }
    // A line without a colon is skipped and does not end the transfer.
    return true;
  }

  // A new response begins (the first, or after a redirect or an interim 1xx).
  void status_line(std::string_view line) {
    // Dropping the earlier headers leaves just the last response's, so a redirect's Location
    // cannot show up in the final head.
    response.headers.clear();
    response.reason.clear();
    headers_done = false;
    // For "HTTP/1.1 404 Not Found" this is "404 Not Found", giving status 404 and reason "Not
    // Found". With no space in the line, min turns npos into the line's length and the rest is
    // empty.
    auto rest = trim_ows(line.substr(std::min(line.find(' '), line.size())));
    unsigned status = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
    // A number that does not parse, or has more than three significant digits, is stored as 0,
    // which also keeps the cast to 16 bits in range.
    response.status = ec == std::errc{} && status < 1000 ? static_cast<std::uint16_t>(status) : 0;
    response.reason = std::string(trim_ows(std::string_view(end, rest.data() + rest.size())));
  }

  // False stops the transfer: a redirect that may not be followed ends it
  // here, before libcurl connects anywhere else.
  bool end_of_head() {
    // The response clock is not restarted here, so a server cannot stretch the wait by sending
    // interim responses.
    if (response.status < 200) return true;  // interim response; the real one follows
    if (config.max_redirects != 0 && is_redirect(response)) {
      // Copied, because the next status line clears the headers, and stream needs the address
      // later for its message.
      redirect_to = std::string(*response.header("location"));
      if (auto why = redirect_refusal(current_url(), redirect_to)) {
        refusal = std::move(*why);
        return false;
      }
      waiting_since = Clock::now();  // libcurl follows it: wait for the next response
      return true;
    }
    headers_done = true;
    // Both body clocks start at the end of the head, so the wait for the response counts against
    // neither the read time-out nor the speed floor.
    last_data = window_start = Clock::now();
    return true;
  }

  // The address of the request being answered (after earlier redirects).
  std::string current_url() const {
    // libcurl owns this text and may change it as the transfer goes on, hence the copy in the
    // returned string.
    char* url = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
    return url;
  }

  // Hands one piece of the body to the caller. The head goes out just before the first piece, when
  // redirects and interim responses are past; for a response without body data stream sends it
  // afterwards.
  bool body_data(std::string_view data) {
    if (!head_sent && !send_head()) return false;
    last_data = Clock::now();
    window_bytes += data.size();
    if (data.empty() || !hooks.on_data) return true;
    if (hooks.on_data(data)) return true;
    response.stopped = true;
    return false;
  }

  // False stops the transfer.
  bool tick() {
    // Relaxed order is enough: the flag is a bare request to stop and no other data is read on the
    // strength of it.
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      return false;
    }
    const auto now = Clock::now();
    // Counts from the start of the call or from the last followed redirect, so each hop gets the
    // full time-out.
    if (!headers_done && now - waiting_since > config.response_timeout) {
      own_error = fmt::format("Operation timed out after {} milliseconds waiting for the response",
                              config.response_timeout.count());
      return false;
    }
    if (headers_done && now - last_data > config.read_timeout) {
      own_error = fmt::format("Operation timed out: nothing received for {} milliseconds",
                              config.read_timeout.count());
      return false;
    }
    // The speed floor applies only to the body, and only when one is configured.
    return !headers_done || !config.speed_floor || fast_enough(*config.speed_floor, now);
  }

  // Checks the body's speed at the end of each window of the floor.
  bool fast_enough(const SpeedFloor& floor, Clock::time_point now) {
    if (now - window_start < floor.window) return true;
    // The time that really passed is used, since a tick can come after the window's end. With a
    // floor of 1000 bytes/s and a 10 s window checked at 10.1 s, 10,100 bytes are needed.
    const double seconds = std::chrono::duration<double>(now - window_start).count();
    if (static_cast<double>(window_bytes) >=
        static_cast<double>(floor.bytes_per_second) * seconds) {
      // Each window is judged alone: a fast start does not make up for a later stall.
      window_start = now;
      window_bytes = 0;
      return true;
    }
    own_error = fmt::format("transfer too slow: {} bytes in {:.3g} s, under {} bytes/s",
                            window_bytes, seconds, floor.bytes_per_second);
    return false;
  }
};

// Bridges libcurl's C callback to the Transfer passed as `user`. Returning less than the bytes
// given makes libcurl abort the transfer, so 0 is the way to stop.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  return static_cast<Transfer*>(user)->header_line(std::string_view(data, size * count))
             ? size * count
             : 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  return t->body_data(std::string_view(data, size * count)) ? size * count : 0;
}

// Runs the transfer, waking at least every 100 ms so that the cancel flag and
// the time-outs are noticed promptly even while the server sends nothing
// (libcurl's own progress calls come only about once a second then).
CURLcode perform_watched(CURLM* multi, CURL* c, Transfer& t) {
  // The handle must belong to no multi handle when it is added, which the removal at the end
  // ensures for the next call.
  if (curl_multi_add_handle(multi, c) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    // No running transfer means this one has ended, well or badly; the outcome is in the DONE
    // message, not in the return value of curl_multi_perform.
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) result = msg->data.result;
      break;
    }
    if (!t.tick()) {
      // tick has already recorded the reason in the Transfer; stream prefers that text to this
      // generic code.
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Returns early when the socket has something to do, so the 100 ms is a limit on idle waits
    // and does not slow a busy transfer.
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  curl_multi_remove_handle(multi, c);
  return result;
}

// libcurl calls this from inside curl_multi_perform, so the limits are also checked while that
// call is busy with data. A non-zero result aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->tick() ? 0 : 1;
}

// A line break would start another header line in the request, and a NUL would cut the text short
// where it is passed on as a C string.
bool plain_header_text(std::string_view s) {
  return s.find_first_of("\r\n") == s.npos && s.find('\0') == s.npos;
}

// Fills `out` for the request and returns what went wrong, or nothing on success. A colon in a
// name is refused because libcurl would end the name there.
std::optional<std::string> header_lines(const Request& request, HeaderList& out) {
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !plain_header_text(name) || !plain_header_text(value) ||
        name.find(':') != name.npos)
      return "invalid request header: " + name;
    if (!out.add(name + ": " + value)) return "out of memory";
  }
  if (request.json_body) {
    if (!out.add("Content-Type: application/json")) return "out of memory";
    if (!out.add("Expect:")) return "out of memory";  // no 100-continue round trip
  }
  return std::nullopt;
}

// The certificate a test has told every client to trust, if any.
struct TestTrust {
  // Guards `pem`, which a test may set while clients on other threads start transfers.
  std::mutex lock;
  std::string pem;
};
TestTrust& test_trust() {
  static TestTrust* trust = new TestTrust;  // never destroyed: detached clients may still read it
  return *trust;
}

void trust_test_certificate(CURL* c) {
  auto& trust = test_trust();
  // Held across the setopt call, since the blob points into `pem` until libcurl has copied it.
  std::lock_guard guard(trust.lock);
  if (trust.pem.empty()) return;
  curl_blob blob{trust.pem.data(), trust.pem.size(), CURL_BLOB_COPY};  // libcurl keeps a copy
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
}

void set_options(CURL* c, const Config& config, const Request& request, curl_slist* headers,
                 Transfer& t, char* error_buffer) {
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A second check behind redirect_refusal: libcurl itself fails with CURLE_UNSUPPORTED_PROTOCOL
  // on a redirect to another scheme, and stream words that error for the user.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, redirect_schemes(request));
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps libcurl from using signals for its time-outs, which would not suit a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (!config.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, config.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_timeout.count()));
  if (config.total_timeout)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(config.total_timeout->count()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, config.max_redirects != 0 ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, config.max_redirects);
  // Certificate and host name checks stay at libcurl's defaults: on.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (request.json_body) {
    // Setting this makes the request a POST. libcurl does not copy the body, so the request must
    // stay unchanged until the transfer ends; the explicit size lets the body hold NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.json_body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.json_body->size()));
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress calls are off by default, and on_progress would not run without this.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
}

// Accepts digits alone: "123" gives 123, while "12x", an empty value or a number over 64 bits
// gives nothing. fetch treats nothing as an unknown length and still counts the bytes that arrive.
std::optional<std::uint64_t> content_length(const Response& head) {
  auto text = head.header("content-length");
  if (!text) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return n;
}

constexpr std::string_view kOnlyTls = "only https addresses are followed here";
constexpr std::string_view kOnlyWeb = "only http and https addresses are followed here";
constexpr std::string_view kOnlyThisMachine =
    "a request to this machine in the clear is only redirected to this machine or to https";

// The description of a redirect that is not followed, with the reason. The
// address is the server's text: shown printable and at most kShownAddress
// bytes long.
std::string refused_redirect(std::string_view reason, std::string_view location) {
  constexpr std::size_t kShownAddress = 200;
  std::string shown = json::printable_text(location.substr(0, kShownAddress));
  if (location.size() > kShownAddress) shown += "...";
  return fmt::format("refused to follow a redirect to {} ({})", shown, reason);
}

// The URL as libcurl reads it for a transfer.
struct CurlUrl {
  // May be null when memory runs out; read then returns false, and the cleanup accepts null.
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
  CurlUrl(const CurlUrl&) = delete;
  CurlUrl& operator=(const CurlUrl&) = delete;
  // Has to be spelled out, because declaring the copy constructor, even as deleted, removes the
  // implicit default one.
  CurlUrl() = default;

  // Takes an address without a scheme as libcurl would, guessing one, and also parses schemes
  // libcurl cannot transfer, so that the callers can judge them by name.
  bool read(const std::string& url) {
    return handle && curl_url_set(handle, CURLUPART_URL, url.c_str(),
                                  CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  }
  // Nothing when the URL lacks that part. libcurl allocates the text, so it is copied and given
  // back with curl_free.
  std::optional<std::string> part(CURLUPart which) const {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  }
};

// "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 loopback (also
// as an IPv4-mapped 127 address), as libcurl gives a URL's host.
bool is_loopback_host(std::string host) {
  host = tarn_shared::ascii_lower(host);
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  // libcurl gives IPv6 hosts in brackets. Any other name is not looked up and counts as another
  // machine, even if it resolves to this one.
  if (host.size() < 2 || host.front() != '[' || host.back() != ']') return false;
  const std::string inner = host.substr(1, host.size() - 2);
  in6_addr v6{};
  if (::inet_pton(AF_INET6, inner.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

}  // namespace

// Replaces whatever agent the config had and leaves its other settings alone.
Config with_user_agent(Config config) {
  config.user_agent = std::string(USER_AGENT);
  return config;
}

Config standard_config() {
  return with_user_agent(Config{});
}

// Gives the first header of that name. `name` must be in lower case, as the names are stored, and
// the view is valid only while this response and its headers stay unchanged.
std::optional<std::string_view> Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return std::string_view(value);
  return std::nullopt;
}

Client::Client(Config config) : config_(std::move(config)) {}
// The destructor and moves are defaulted here, where Handle is a complete type; the unique_ptr
// could not delete it otherwise.
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

// Blocks until the transfer ends. A Failure means no final head arrived; after one, the caller
// gets a Response, with `stopped` set when a hook or the cancel flag ended it, or `body_error`
// when the body broke off.
Result Client::stream(const Request& request, const StreamHooks& hooks) {
  // Made at the first call and reused, so later requests can use open connections. The handle
  // serves one transfer at a time, so calls on one Client must not overlap.
  if (!handle_) handle_ = std::make_unique<Handle>();
  if (!handle_->curl || !handle_->multi)
    return std::unexpected(Failure{"couldn't start an HTTP transfer"});
  CURL* c = handle_->curl;
  curl_easy_reset(c);  // keeps the connection cache

  HeaderList headers;
  if (auto bad = header_lines(request, headers)) return std::unexpected(Failure{*bad});
  Transfer t{c, config_, hooks, request.cancel};
  char error_buffer[CURL_ERROR_SIZE] = {};
  set_options(c, config_, request, headers.list, t, error_buffer);
  trust_test_certificate(c);
  const CURLcode code = perform_watched(handle_->multi, c, t);
  // The buffer lives on this stack frame while the handle outlives it, so libcurl must let go of
  // it here.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

  if (code == CURLE_OK) {
    // The hook's answer is not needed, as nothing is left to stop, but a refusal still marks the
    // response as stopped.
    if (!t.head_sent) t.send_head();  // an empty body: the head was not handed over yet
    return std::move(t.response);
  }
  // The most specific text wins: a time-out found here, then cancellation, then libcurl's detailed
  // message, then its general text for the code.
  std::string description = !t.own_error.empty() ? t.own_error
                            : t.cancelled        ? std::string("the transfer was cancelled")
                            : error_buffer[0]    ? std::string(error_buffer)
                                                 : std::string(curl_easy_strerror(code));
  if (!t.refusal.empty())
    return std::unexpected(Failure{refused_redirect(t.refusal, t.redirect_to), true});
  // A recorded redirect shows that its target's scheme was rejected, not the scheme of the first
  // URL.
  if (!t.headers_done && code == CURLE_UNSUPPORTED_PROTOCOL && !t.redirect_to.empty()) {
    const bool tls_only = std::string_view(redirect_schemes(request)) == "https";
    return std::unexpected(
        Failure{refused_redirect(tls_only ? kOnlyTls : kOnlyWeb, t.redirect_to), true});
  }
  // This also covers running out of allowed redirects, because a redirect's head does not set
  // headers_done.
  if (!t.headers_done) return std::unexpected(Failure{std::move(description)});
  // The final head arrived but the transfer failed before any body data, so the hook has not seen
  // it yet.
  if (!t.head_sent && !t.cancelled) t.send_head();
  if (t.cancelled) t.response.stopped = true;
  if (!t.response.stopped) t.response.body_error = std::move(description);
  return std::move(t.response);
}

// Reads the whole body into memory; exactly `body_limit` bytes are still accepted. The hooks refer
// to locals here, which works because stream returns only when the transfer is over.
Result Client::fetch(const Request& request, std::uint64_t body_limit) {
  std::string body;
  bool too_large = false;
  StreamHooks hooks;
  hooks.on_head = [&](const Response& head) {
    // Refuses on the announced length before any body is stored; a missing or unreadable length
    // counts as 0 and is left to the check in on_data.
    too_large = content_length(head).value_or(0) > body_limit;
    return !too_large;
  };
  hooks.on_data = [&](std::string_view data) {
    // The collected body never exceeds the limit, so the subtraction cannot wrap. With a limit of
    // 10 and 8 bytes held, a piece of 3 is over the 2 left and is not added.
    too_large = data.size() > body_limit - body.size();
    if (!too_large) body.append(data);
    return !too_large;
  };
  auto result = stream(request, hooks);
  if (!result) return result;
  if (too_large) {
    // This stop was fetch's own, not the caller's, so it is reported as a body error instead.
    result->stopped = false;
    result->body_error = fmt::format("response body is larger than {} bytes", body_limit);
  } else if (result->stopped) {  // only the cancel flag stops a whole read
    result->body_error = "the transfer was cancelled";
  } else if (!result->body_error) {
    // The body is filled in only after a complete read; in the other cases the caller gets the
    // head and an error but no partial body.
    result->body = std::move(body);
  }
  return result;
}

Result Client::get(std::string url, std::uint64_t body_limit) {
  return fetch(Request(std::move(url)), body_limit);
}

// Sends `json` exactly as given, without checking that it is JSON.
Result Client::post_json(std::string url, std::string json, std::uint64_t body_limit) {
  Request request(std::move(url));
  request.json_body = std::move(json);
  return fetch(request, body_limit);
}

// Affects transfers started afterwards; a running one keeps the copy it was given. A second call
// replaces the first certificate.
void trust_only_for_tests(std::string pem) {
  auto& trust = test_trust();
  std::lock_guard guard(trust.lock);
  trust.pem = std::move(pem);
}

// Judges by the request's first URL: from https only https may follow. A URL without a colon has
// no scheme to go by and gets the wider list. The result is a string literal, so it needs no
// freeing.
const char* redirect_schemes(const Request& request) {
  const std::string_view url = request.url;
  const auto colon = url.find(':');
  const bool over_tls =
      colon != url.npos && tarn_shared::ascii_lower(url.substr(0, colon)) == "https";
  return over_tls ? "https" : "http,https";
}

// Returns the reason to refuse, or nothing when the redirect may be followed. From https only
// https is allowed; from http on this machine, https or http on this machine; from http elsewhere,
// any http or https address.
std::optional<std::string> redirect_refusal(std::string_view from, std::string_view location) {
  CurlUrl url;
  if (!url.read(std::string(from))) return std::string(kOnlyWeb);
  const bool from_tls =
      tarn_shared::ascii_lower(url.part(CURLUPART_SCHEME).value_or("")) == "https";
  const auto from_host = url.part(CURLUPART_HOST);
  const bool from_this_machine_in_clear = !from_tls && from_host && is_loopback_host(*from_host);
  // Resolved as libcurl resolves the Location it follows.
  const std::string target(location);
  // The handle still holds `from`, so a relative Location is resolved against it: "/b" on an https
  // page stays https on the same host. The facts about `from` must therefore be read before this
  // call.
  if (curl_url_set(url.handle, CURLUPART_URL, target.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::string(from_tls ? kOnlyTls : kOnlyWeb);
  const std::string scheme = tarn_shared::ascii_lower(url.part(CURLUPART_SCHEME).value_or(""));
  if (scheme == "https") return std::nullopt;
  // The target is known not to be https here, so any redirect from https ends at this line.
  if (from_tls || scheme != "http") return std::string(from_tls ? kOnlyTls : kOnlyWeb);
  const auto host = url.part(CURLUPART_HOST);
  if (from_this_machine_in_clear && !(host && is_loopback_host(*host)))
    return std::string(kOnlyThisMachine);
  return std::nullopt;
}

// Any scheme but https counts as in the clear, and an address without one gets libcurl's guess. An
// address that does not parse gives false, so false alone does not mean https.
bool in_clear_off_this_machine(std::string_view url) {
  CurlUrl parsed;
  if (!parsed.read(std::string(url))) return false;
  const auto scheme = parsed.part(CURLUPART_SCHEME);
  const auto host = parsed.part(CURLUPART_HOST);
  if (!scheme || !host) return false;
  if (tarn_shared::ascii_lower(*scheme) == "https") return false;
  return !is_loopback_host(*host);
}

// A broken body is reported before its encoding is checked. The status is not looked at: a 404
// page in valid UTF-8 is returned as text.
std::expected<std::string, std::string> body_text(Response response) {
  if (response.body_error) return std::unexpected(std::move(*response.body_error));
  if (!tarn_shared::valid_utf8(response.body))
    return std::unexpected(std::string("response body is not valid UTF-8"));
  return std::move(response.body);
}

// Uses this table's wording, not the reason the server sent: 404 gives "404 Not Found", and a
// status not listed, such as 299, gives just "299".
std::string status_text(std::uint16_t status) {
  static constexpr std::pair<std::uint16_t, std::string_view> kReasons[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, reason] : kReasons)
    if (code == status) return fmt::format("{} {}", status, reason);
  return std::to_string(status);
}

}  // namespace quell::http
