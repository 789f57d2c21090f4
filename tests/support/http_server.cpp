/*
 * Runs a scripted HTTP or HTTPS server on threads of the test process. Each request enters through
 * dispatch, which copies it, logs it, looks up a handler by method and path, runs that handler and
 * turns the returned Reply into a status, headers and a body or body provider. Routes and the log
 * are shared between the test's thread and the server's threads under one mutex. Delays wait on a
 * condition variable, so destroying the server cuts them short.
 */
#include "tests/support/http_server.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quell::test {

namespace {

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Copies what it needs, so the log can outlive the library's request. Names are lowered here
// because RecordedRequest::header compares them exactly.
RecordedRequest record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  r.target = req.target;
  for (const auto& [name, value] : req.headers) r.headers.emplace_back(lower(name), value);
  r.body = req.body;
  return r;
}

// A self-signed certificate for 127.0.0.1 with its key, made now.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) throw std::runtime_error("couldn't make a test certificate");
    // X.509 versions are stored counting from 0: 2 means version 3, the one that allows
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets are seconds from now: valid since one minute ago, which tolerates a slightly
    // different clock, and for the next 24 hours.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Naming the subject as its own issuer, and signing with its own key below, is what makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // A client that verifies an IP address looks for it in this extension, as an IP entry and not
    // a DNS name.
    if (X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
      // X509_add_ext stores a copy, so the extension made here still has to be freed.
      X509_add_ext(cert, san, -1);
      X509_EXTENSION_free(san);
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    if (!X509_sign(cert, key, EVP_sha256()))
      throw std::runtime_error("couldn't sign a test certificate");
  }
  // The certificate in PEM form, for a client told to trust it.
  std::string pem() const {
    BIO* out = BIO_new(BIO_s_mem());
    if (!out || !PEM_write_bio_X509(out, cert)) throw std::runtime_error("couldn't write PEM");
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text must be copied before BIO_free.
    const long size = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(out);
    return text;
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  SelfSigned(const SelfSigned&) = delete;
  SelfSigned& operator=(const SelfSigned&) = delete;
};

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

Reply Reply::text(int status, std::string body, std::string content_type) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

Reply Reply::json(int status, std::string body) {
  return text(status, std::move(body), "application/json");
}

Reply Reply::redirect(std::string location, int status) {
  Reply r = text(status, "");
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

namespace {

// The part of a content of `size` bytes that a GET asks for: the head of
// the answer, and where its body starts (none for a 416).
struct RangeAnswer {
  Reply reply;
  std::optional<std::uint64_t> start;
};

// Decides status and range headers from the size alone, so that memory and file bodies share the
// rules. For size 100, "bytes=40-" gives 206, start 40 and "bytes 40-99/100"; "bytes=100-" gives
// 416 and no start.
RangeAnswer answer_range(const RecordedRequest& request, std::uint64_t size) {
  RangeAnswer a;
  a.reply.headers.emplace_back("Accept-Ranges", "bytes");
  auto range = request.header("range");
  std::uint64_t start = 0;
  bool ranged = false;
  if (range && range->starts_with("bytes=") && range->ends_with("-")) {
    // The digits lie between the six characters of "bytes=" and the final dash. A number that
    // overflows, an empty one as in "bytes=-", or leftover text as in "bytes=5-,9-" leaves ranged
    // false, and the whole content is served.
    const char* first = range->data() + 6;
    const char* last = range->data() + range->size() - 1;
    auto [end, ec] = std::from_chars(first, last, start);
    ranged = ec == std::errc{} && end == last && first != last;
  }
  if (!ranged) {
    a.start = 0;
    return a;
  }
  // With empty content each well-formed range ends here, which also keeps size - 1 below from
  // wrapping around.
  if (start >= size) {
    a.reply.status = 416;
    a.reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return a;
  }
  a.reply.status = 206;
  a.reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                    std::to_string(size - 1) + "/" +
                                                    std::to_string(size));
  a.start = start;
  return a;
}

}  // namespace

Reply range_reply(const RecordedRequest& request, std::string_view content) {
  RangeAnswer a = answer_range(request, content.size());
  // Without a start, as for a 416, the body stays empty.
  if (a.start) a.reply.body = std::string(content.substr(*a.start));
  return a.reply;
}

Reply file_range_reply(const RecordedRequest& request, const std::filesystem::path& file) {
  // Measured on each request, so the answer follows the file's current length.
  const std::uint64_t size = std::filesystem::file_size(file);
  RangeAnswer a = answer_range(request, size);
  if (a.start) a.reply.file = Reply::FileBody{file, *a.start, size - *a.start};
  return a.reply;
}

int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket for a closed port");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // Port 0 in addr lets the system choose; getsockname then writes the chosen port back into addr.
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
  if (!ok) {
    ::close(fd);
    throw std::runtime_error("couldn't find a closed port");
  }
  // The socket stays bound, never listening, until the process ends: a
  // connection is refused, and no other test process running beside this
  // one can be given the port in the meantime.
  return ntohs(addr.sin_port);
}

// State behind HttpServer, kept at a fixed address by the unique_ptr because the handlers and the
// listening thread hold its this pointer.
struct HttpServer::Impl {
  std::unique_ptr<httplib::Server> server;
  bool tls = false;
  std::string certificate;  // PEM, for the TLS server
  int port = 0;
  std::thread thread;

  // Guards routes, log and stopping. The port and TLS fields are written before the listening
  // thread starts and only read afterwards.
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::map<std::string, Handler> routes;  // "METHOD path"
  std::vector<RecordedRequest> log;

  // Sleeps, or returns false at once when the server is stopping.
  bool pause(std::chrono::milliseconds duration) {
    // No delay means success without taking the lock, even while the server is stopping.
    if (duration.count() <= 0) return true;
    std::unique_lock lock(mutex);
    // wait_for returns the predicate's final value: true means stopping, false means the full time
    // passed. The predicate also absorbs spurious wake-ups.
    return !wake.wait_for(lock, duration, [this] { return stopping; });
  }

  // Logs the request before the lookup, so requests that end in 404 are counted too. A HEAD
  // without a route of its own uses the GET route. The handler is returned as a copy: it runs
  // without the lock, so it may call route or count itself, and replacing its route meanwhile
  // doesn't destroy it.
  Handler find(const RecordedRequest& r) {
    std::lock_guard lock(mutex);
    log.push_back(r);
    auto it = routes.find(r.method + " " + r.path);
    if (it == routes.end() && r.method == "HEAD") it = routes.find("GET " + r.path);
    return it == routes.end() ? Handler{} : it->second;
  }

  void dispatch(const httplib::Request& req, httplib::Response& res) {
    // cpp-httplib would cut every answer to a requested range on its own;
    // here each reply decides about ranges itself.
    const_cast<httplib::Request&>(req).ranges.clear();
    const RecordedRequest r = record(req);
    Handler handler = find(r);
    Reply reply = handler ? handler(r) : Reply::text(404, "no route for " + r.path);
    // The wait comes before the response is filled in; when the server is stopping, the reply is
    // abandoned.
    if (!pause(reply.head_delay)) return;
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    write_body(res, std::move(reply));
  }

  // Picks one of four ways to send the body: at once, ended by closing, with a length, or chunked.
  // close_delimited is tested before chunked and so wins if both are set.
  void write_body(httplib::Response& res, Reply reply) {
    const bool plain = reply.chunk_size == 0 && reply.chunk_delay.count() == 0 &&
                       !reply.cut_after && !reply.chunked && !reply.close_delimited &&
                       !reply.declared_length;
    // A file is honoured only for a plain reply; with any pacing or framing option set, body is
    // sent instead.
    if (plain && reply.file) return send_file(res, *reply.file, reply.content_type);
    if (plain) {
      if (!reply.body.empty()) res.set_content(reply.body, reply.content_type.c_str());
      return;
    }
    // The library calls the providers after this method has returned, so they share ownership of
    // the body instead of referring to the local reply.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // A cut beyond the end is clamped to the body's size. With 100 bytes, cut_after 40 and
    // chunk_size 16, piece sends 16, 16 and 8 bytes, then fails at offset 40 although 100 were
    // declared. With declared_length 150 and no cut, it fails at offset 100.
    const std::size_t limit = std::min(reply.cut_after.value_or(body->size()), body->size());
    auto piece = [this, body, limit, chunk = reply.chunk_size, delay = reply.chunk_delay](
                     std::size_t offset, std::size_t length, httplib::DataSink& sink) {
      if (offset >= limit) return false;  // drops the connection
      // Runs before each piece, the first included, so the head can arrive well ahead of the body.
      if (!pause(delay)) return false;
      std::size_t n = std::min(length, limit - offset);
      if (chunk) n = std::min(n, chunk);
      return sink.write(body->data() + offset, n);
    };
    if (reply.close_delimited) {
      // Once the body is sent the provider fails, which closes the
      // connection: the end of a body without a length.
      res.set_content_provider(
          reply.content_type, [body, piece](std::size_t offset, httplib::DataSink& sink) {
            return offset < body->size() && piece(offset, body->size() - offset, sink);
          });
      return;
    }
    if (!reply.chunked) {
      // The declared length goes into the head, while piece stops at limit; any difference between
      // them is what the client sees as a truncated body.
      res.set_content_provider(reply.declared_length.value_or(body->size()), reply.content_type,
                               piece);
      return;
    }
    res.set_chunked_content_provider(reply.content_type,
                                     [body, piece](std::size_t offset, httplib::DataSink& sink) {
                                       if (offset < body->size())
                                         return piece(offset, body->size() - offset, sink);
                                       // done() sends the closing chunk. With a cut inside the
                                       // body, piece fails first and the client never gets that
                                       // end mark.
                                       sink.done();
                                       return true;
                                     });
  }

  static void send_file(httplib::Response& res, const Reply::FileBody& file,
                        const std::string& content_type) {
    const int opened = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
      res.status = 500;
      res.set_content("can't open " + file.path.string(), "text/plain");
      return;
    }
    // The provider's copies share the descriptor, and the last one to go closes it, whether the
    // transfer finished or broke off.
    auto fd = std::shared_ptr<int>(new int(opened), [](int* f) {
      ::close(*f);
      delete f;
    });
    const std::uint64_t first = file.offset;
    res.set_content_provider(
        file.length, content_type,
        [fd, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // At most 256 KiB is held per call; the library calls again with a larger offset until
          // the length is reached.
          std::vector<char> piece(std::min<std::size_t>(length, 256 * 1024));
          // pread takes an explicit position: for a range starting at 40, offset 10 of the body is
          // byte 50 of the file. Zero bytes read means the file ended before the promised length,
          // and the transfer fails.
          const ssize_t n =
              ::pread(*fd, piece.data(), piece.size(), static_cast<off_t>(first + offset));
          return n > 0 && sink.write(piece.data(), static_cast<std::size_t>(n));
        });
  }

  // Needs server to be set. Binding happens here and not on the new thread, so the port is known
  // and a failure throws to the caller. The final loop waits until the server reports that it
  // runs, so callers can connect as soon as this returns.
  void start() {
    // Idle kept-alive connections are dropped after a second, which limits how long they can hold
    // up the join in the destructor.
    server->set_keep_alive_timeout(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      dispatch(req, res);
    };
    // The patterns match every path, leaving the routing to dispatch. The library passes HEAD
    // requests to the Get handler as well.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test HTTP server couldn't bind");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The order matters: stopping is set under the lock so that no pause misses it, sleepers are
  // woken, then the server is stopped and the thread joined while the members it uses still exist.
  // If start threw before making the thread, there is nothing to join.
  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) {
      server->stop();
      thread.join();
    }
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
  impl_->server = std::make_unique<httplib::Server>();
  impl_->start();
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() = default;

std::unique_ptr<HttpServer> HttpServer::tls() {
  SelfSigned identity;
  auto impl = std::make_unique<Impl>();
  // The TLS context takes its own references to certificate and key, so identity may go away when
  // this function returns.
  impl->server = std::make_unique<httplib::SSLServer>(identity.cert, identity.key);
  impl->tls = true;
  impl->certificate = identity.pem();
  if (!impl->server->is_valid()) throw std::runtime_error("test TLS server is not valid");
  impl->start();
  // The constructor is private, which std::make_unique couldn't reach.
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

std::string HttpServer::certificate_pem() const {
  return impl_->certificate;
}

int HttpServer::port() const {
  return impl_->port;
}

std::string HttpServer::url(std::string_view path) const {
  return std::string(impl_->tls ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

void HttpServer::route(std::string method, std::string path, Handler handler) {
  // Routes may be changed while requests are being served; the new handler applies from the next
  // lookup.
  std::lock_guard lock(impl_->mutex);
  impl_->routes[method + " " + path] = std::move(handler);
}

void HttpServer::reply(std::string path, Reply reply) {
  route("GET", std::move(path),
        [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void HttpServer::serve_bytes(std::string path, std::string content) {
  route("GET", std::move(path), [content = std::move(content)](const RecordedRequest& r) {
    return range_reply(r, content);
  });
}

void HttpServer::serve_file(std::string path, std::filesystem::path file) {
  route("GET", std::move(path),
        [file = std::move(file)](const RecordedRequest& r) { return file_range_reply(r, file); });
}

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

// Counts requests of all methods and ignores the query: a HEAD and a GET for the same path make 2.
std::size_t HttpServer::count(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(),
                                                [&](const auto& r) { return r.path == path; }));
}

}  // namespace quell::test
