/*
 * Accepts clients on loopback but never reads or writes, so they wait for an answer until the
 * destructor closes their sockets.
 */
#include "support/silentserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tornavel::test {

SilentServer::SilentServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed address asks for port 0, so the kernel picks a free one, which getsockname reads
  // back.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("the silent server cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() {
  for (int c : clients_) ::close(c);
  if (listener_ >= 0) ::close(listener_);
}

std::string SilentServer::host() const { return "127.0.0.1/" + std::to_string(port_); }

bool SilentServer::awaitClient() {
  pollfd p{listener_, POLLIN, 0};
  // The kernel completes handshakes for a listening socket, so a client that connected before this
  // call is found at once.
  if (::poll(&p, 1, 60000) != 1) return false;
  const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return false;
  clients_.push_back(c);
  return true;
}

}  // namespace tornavel::test
