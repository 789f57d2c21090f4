// An HTTP server inside the test process, on 127.0.0.1 and a free port.
//
// Tests script it route by route: each route answers with a `Reply` built
// by a handler from the request. Replies can carry any status, headers and
// body, come slowly (a late head, a trickling body) or break off (a body
// cut short, the connection dropped). `range_reply` serves bytes with exact
// "Range: bytes=N-" behaviour for download tests. `HttpServer::tls()`
// starts the same server behind TLS with a self-signed certificate made at
// start-up, which a verifying client must refuse.
//
//   HttpServer server;
//   server.reply("/manifest.json", Reply::text(200, "{...}"));
//   server.route("GET", "/pkg.zip", [&](const RecordedRequest& r) {
//     return range_reply(r, package_bytes);
//   });
//   fetch(server.url("/manifest.json"));
//   EXPECT_EQ(server.count("/pkg.zip"), 1u);
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quell::test {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string path;     // without the query
  std::string target;   // path and query as sent
  HttpHeaders headers;  // names in lower case
  std::string body;

  // The first header of that name (given in lower case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  HttpHeaders headers;  // besides Content-Type and Content-Length
  std::string content_type = "application/octet-stream";
  std::string body;

  // Wait this long before sending anything (a server slow to answer).
  std::chrono::milliseconds head_delay{0};
  // Send the body in pieces of this size (0: all at once) with a pause
  // before each piece (a slow body).
  std::size_t chunk_size = 0;
  std::chrono::milliseconds chunk_delay{0};
  // Close the connection after this many body bytes although the declared
  // length is the whole body's (a truncated body; 0 drops it right after
  // the head).
  std::optional<std::size_t> cut_after;
  // Send the body with "Transfer-Encoding: chunked" and no Content-Length.
  bool chunked = false;
  // Send the body with no Content-Length and end it by closing the
  // connection.
  bool close_delimited = false;
  // Declare this Content-Length instead of the body's size; the connection
  // drops once the body is sent (a body shorter than it says, or a head
  // announcing more than is ever sent).
  std::optional<std::uint64_t> declared_length;

  // Send `length` bytes of a file from `offset` as the body instead of
  // `body`, read as they go out: large bodies stay on the disk. Only for
  // plain replies (no delay, pieces, cut, chunking or other delimiting).
  struct FileBody {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  std::optional<FileBody> file;

  static Reply text(int status, std::string body, std::string content_type = "text/plain");
  static Reply json(int status, std::string body);
  static Reply redirect(std::string location, int status = 302);
};

using Handler = std::function<Reply(const RecordedRequest&)>;

// Serves `content` the way a careful file server does for a GET: 200 and
// the whole body without a "Range" header; for "bytes=N-" with N below the
// size, 206 with "Content-Range: bytes N-{size-1}/{size}" and the rest;
// N at or past the size, 416 with "Content-Range: bytes */{size}"; any
// other range form, 200 and the whole body. "Accept-Ranges: bytes" always.
Reply range_reply(const RecordedRequest& request, std::string_view content);
// The same for the content of a file, sent from the disk.
Reply file_range_reply(const RecordedRequest& request, const std::filesystem::path& file);

// A port on 127.0.0.1 that nothing listens on (connections are refused),
// held for the rest of the process so that nothing else can take it.
int closed_port();

class HttpServer {
 public:
  HttpServer();  // plain HTTP, started
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The same server behind TLS with a fresh self-signed certificate for
  // 127.0.0.1 ("https://" URLs).
  static std::unique_ptr<HttpServer> tls();

  int port() const;
  // The TLS server's certificate in PEM form (empty for plain HTTP).
  std::string certificate_pem() const;
  // "http://127.0.0.1:{port}{path}" (or https for the TLS server).
  std::string url(std::string_view path = "/") const;

  // Answers `method` requests for exactly `path` (query ignored); a later
  // route for the same method and path replaces an earlier one. Requests
  // without a route get 404. Handlers run on the server's threads.
  void route(std::string method, std::string path, Handler handler);
  // Always the same reply to GET `path`.
  void reply(std::string path, Reply reply);
  // GET `path` serves `content` through range_reply.
  void serve_bytes(std::string path, std::string content);
  // GET `path` serves the file's content through file_range_reply.
  void serve_file(std::string path, std::filesystem::path file);

  // Every request received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  std::size_t count(std::string_view path) const;

 private:
  struct Impl;
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quell::test
