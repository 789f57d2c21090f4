// A TLS test server whose certificate the launcher's HTTP clients trust
// for as long as it lives, so that tests can follow requests over https
// (redirects to plain http among them). Header only: the trust switch is
// the launcher's HTTP client's.
#pragma once

#include <memory>

#include "launcher/http.hpp"
#include "tests/support/http_server.hpp"

namespace quell::test {

class TrustedTls {
 public:
  TrustedTls() : server_(HttpServer::tls()) {
    http::trust_only_for_tests(server_->certificate_pem());
  }
  ~TrustedTls() { http::trust_only_for_tests(""); }
  TrustedTls(const TrustedTls&) = delete;
  TrustedTls& operator=(const TrustedTls&) = delete;

  HttpServer& operator*() { return *server_; }
  HttpServer* operator->() { return server_.get(); }

 private:
  std::unique_ptr<HttpServer> server_;
};

}  // namespace quell::test
