// The launcher's one HTTP client, over libcurl.
//
// Every HTTP user of the program (manifest, package download, pictures,
// account service) builds a `Client` for its operation from a `Config`.
// HTTP error statuses come back as ordinary responses; only a failure to
// get a response at all is an error, described in libcurl's own words.
// Redirects are followed (at most `max_redirects`) where redirect_refusal
// allows, proxies come from the usual environment variables, and servers
// are always verified against the system's trusted root certificates.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quell::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A transfer whose body arrives slower than `bytes_per_second`, averaged
// over each `window` once the response has begun, is ended as if the
// connection had dropped: a trickle can't hold a call forever.
struct SpeedFloor {
  std::uint64_t bytes_per_second = 0;
  std::chrono::milliseconds window{60'000};
};

struct Config {
  std::string user_agent;  // see with_user_agent
  // Until the TCP connection (and TLS handshake) is established.
  std::chrono::milliseconds connect_timeout{15'000};
  // From the start of the call until the final response's status line and
  // headers have arrived.
  std::chrono::milliseconds response_timeout{30'000};
  // For each single read once the response has begun: the longest silence.
  std::chrono::milliseconds read_timeout{30'000};
  // For the whole call, redirects and body included; none by default.
  std::optional<std::chrono::milliseconds> total_timeout;
  // The slowest body accepted; none by default.
  std::optional<SpeedFloor> speed_floor;
  long max_redirects = 10;
};

// The configuration with the launcher's user agent, replacing any other.
Config with_user_agent(Config config);

// The set-up the manifest fetch, the package download and the picture fetch
// share: the launcher's user agent, 15 s to connect, 30 s for the response
// headers, 30 s per read, no whole-call time-out.
Config standard_config();

struct Request {
  Request() = default;
  explicit Request(std::string url_) : url(std::move(url_)) {}

  std::string url;
  Headers headers;                       // beyond the client's own
  std::optional<std::string> json_body;  // set: a POST of this JSON text
  // Watched while the call runs; once set, the transfer stops.
  const std::atomic<bool>* cancel = nullptr;
};

struct Response {
  std::uint16_t status = 0;
  std::string reason;  // the reason phrase as the server sent it
  Headers headers;     // of the final response; names in lower case
  std::string body;    // empty for streamed calls
  // Set when the body could not be read to its end: a transport failure
  // after the headers, or a body over the call's size limit.
  std::optional<std::string> body_error;
  // The caller ended the transfer: a stream hook returned false or the
  // cancel flag was set after the headers had arrived.
  bool stopped = false;

  // The first header of that name (given in lower case), or nothing.
  std::optional<std::string_view> header(std::string_view name) const;
};

// Why no response arrived: libcurl's description, or this client's own.
struct Failure {
  std::string text;
  // The client stopped the call for safety (a redirect it may not follow):
  // trying again gets the same answer.
  bool for_safety = false;
};

// A response, or why none arrived.
using Result = std::expected<Response, Failure>;

struct StreamHooks {
  // Called once, with the final response's status and headers and no body,
  // before any body byte. Returning false ends the transfer.
  std::function<bool(const Response& head)> on_head;
  // Called with each piece of the body as it arrives. Returning false ends
  // the transfer.
  std::function<bool(std::string_view data)> on_data;
};

inline constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

class Client {
 public:
  explicit Client(Config config);
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  const Config& config() const { return config_; }

  // Sends the request and reads the body whole, at most `body_limit` bytes;
  // a longer body stops the transfer and sets `body_error`, as does the
  // cancel flag once the head has come. `body` is only filled when whole.
  Result fetch(const Request& request, std::uint64_t body_limit);
  // A GET without extra headers.
  Result get(std::string url, std::uint64_t body_limit);
  // A POST of `json` with "Content-Type: application/json".
  Result post_json(std::string url, std::string json, std::uint64_t body_limit);
  // Sends the request and hands the body to the hooks as it arrives.
  Result stream(const Request& request, const StreamHooks& hooks);

 private:
  struct Handle;
  Config config_;
  std::unique_ptr<Handle> handle_;  // kept between calls for connection reuse
};

// The schemes a redirect of the request may lead to: "https" for a request
// sent over HTTPS (a download must not be swapped for one anybody on the
// way can change, a sign-in never resent in the clear), else "http,https".
// The scheme is read as libcurl reads it: in any letter case, with any
// number of slashes after it.
const char* redirect_schemes(const Request& request);

// Why a redirect from the address `from` to `location` (the server's
// Location text, resolved against `from` as libcurl resolves it) may not be
// followed, or nothing when it may. A request over https goes on over https
// only; one in the clear to this machine (http to a loopback address) only
// to this machine or over https; any other only to http or https. Checked
// at every redirect before libcurl follows it.
std::optional<std::string> redirect_refusal(std::string_view from, std::string_view location);

// True when a request to `url` would travel in the clear to another
// machine: its scheme, read as libcurl reads it (none reads as http), is
// not https, and its host is not a loopback address ("localhost",
// 127.0.0.0/8, [::1]). False for an address libcurl can't read at all.
bool in_clear_off_this_machine(std::string_view url);

// Tests only: every client made afterwards trusts this PEM certificate (a
// test server's own) in place of the system's root certificates; an empty
// text goes back to the system's. The launcher never calls it.
void trust_only_for_tests(std::string pem);

// The body as UTF-8 text, or why it is not: the response's body error or
// "response body is not valid UTF-8".
std::expected<std::string, std::string> body_text(Response response);

// "404 Not Found": the status with its standard reason phrase (the number
// alone when the status has none).
std::string status_text(std::uint16_t status);

}  // namespace quell::http
