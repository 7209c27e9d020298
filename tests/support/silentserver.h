#pragma once
// A server that takes the connection and never says a word: a hung server,
// or a firewall that swallows what follows the handshake. The client waits
// for its answer for as long as its connect timeout, minutes.

#include <string>
#include <vector>

namespace tornavel::test {

class SilentServer {
 public:
  SilentServer();  // listens on 127.0.0.1, a free port
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // As a catalogue entry names a server: "127.0.0.1/PORT".
  std::string host() const;
  // Waits until a client has connected and keeps the connection open; false
  // when none came within a minute.
  bool awaitClient();

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

}  // namespace tornavel::test
