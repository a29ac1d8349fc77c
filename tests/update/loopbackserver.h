// A web server on 127.0.0.1 for the update tests: python3's http.server serving one
// folder on a free port, started by the constructor and stopped by the destructor.
// Given a PEM file holding a certificate and its key, it speaks https. An address
// ending in "?unsized" is answered without the body's length, which then ends when
// the server closes the connection. Made with NeverAnswers, it accepts connections
// and never answers a request.
#pragma once

#include <sys/types.h>

#include <string>

class LoopbackServer {
 public:
  explicit LoopbackServer(const std::string& root, const std::string& certificatePem = "");
  struct NeverAnswers {};
  explicit LoopbackServer(NeverAnswers);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool Running() const { return port_ > 0; }
  // "http://127.0.0.1:PORT" (or https)
  std::string Base() const;

 private:
  std::string scheme_;
  pid_t pid_ = -1;
  int listening_ = -1;  // the socket of a server that never answers
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int UnusedLoopbackPort();
