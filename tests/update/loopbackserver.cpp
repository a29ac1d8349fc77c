/*
 * Starts the test web server as a python3 child process, or, for NeverAnswers, binds a listening
 * socket itself, and learns the port either way. The child prints the port the system gave it on
 * its standard output, and the parent reads it through a pipe within a time limit. A port of 0
 * means startup failed. The destructor closes the socket or terminates and reaps the child, and
 * both constructors first set the no_proxy variables for the whole process.
 */
#include "loopbackserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Binds port 0 so the system picks a free port, prints it, then serves quietly; a
// client that stops reading is no error.
const char* const kServerScript = R"(
import functools, http.server, ssl, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def send_header(self, key, value):
        if not (key == "Content-Length" and self.path.endswith("?unsized")):
            super().send_header(key, value)
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
server.handle_error = lambda request, address: None
if sys.argv[2]:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// Each poll waits at most this long for more output from the child.
constexpr int kStartTimeoutMs = 15000;

// The tests talk to 127.0.0.1 only, never through a proxy of the machine.
void BypassProxies() {
  // Both spellings are set because programs differ in which one they read, and the overwrite flag
  // 1 replaces any value inherited from the environment.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

}  // namespace

LoopbackServer::LoopbackServer(const std::string& root, const std::string& certificatePem)
    : scheme_(certificatePem.empty() ? "http" : "https") {
  BypassProxies();
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // SIGTERM on the parent's death keeps the server from running on after a test process that
    // crashed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execlp("python3", "python3", "-c", kServerScript, root.c_str(), certificatePem.c_str(),
           static_cast<char*>(nullptr));
    // This line is reached only when exec fails; _exit leaves the copied buffers and exit handlers
    // of the parent unrun.
    _exit(127);
  }
  // The parent closes its write end, so read sees end of file if the child dies without printing.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    return;
  }
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // The loop stops at the first newline, a timeout, end of file or a read error; the port line is
  // the first thing the script prints.
  while (line.find('\n') == std::string::npos && poll(&p, 1, kStartTimeoutMs) > 0) {
    char buf[32];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  // atoi of an empty or non-numeric line gives 0, which Running reports as false, while pid_ stays
  // positive, so the destructor still reaps the child.
  port_ = std::atoi(line.c_str());
}

// The system completes the connections of a listening socket up to its backlog; as
// nobody accepts them, no request is ever read.
LoopbackServer::LoopbackServer(NeverAnswers) : scheme_("http") {
  BypassProxies();
  listening_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 in addr lets bind pick a free port, which getsockname then reads back into addr; a
  // backlog of 16 holds the connections that are never accepted.
  if (listening_ >= 0 && bind(listening_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      listen(listening_, 16) == 0 && getsockname(listening_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port_ = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer() {
  if (listening_ >= 0) close(listening_);
  // pid_ is -1 for a NeverAnswers server or when fork failed, and 0 never reaches the parent.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string LoopbackServer::Base() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

int UnusedLoopbackPort() {
  // Binding port 0 picks a free port; once the socket is closed, nothing listens there, so
  // connections to it are refused.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(s);
  return port;
}
