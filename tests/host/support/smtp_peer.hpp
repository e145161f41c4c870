// A real SMTP server on loopback for the e-mail tests (tests/support/smtp_server.py on aiosmtpd),
// with its own certificate authority, trusted through SSL_CERT_FILE while the peer lives.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace testing_support {

inline constexpr const char* kPeerPassword = "abcd efgh ijkl mnop";  // typed with the provider's blanks
inline constexpr const char* kPeerSecret = "abcdefghijklmnop";

// An address no other test uses, so tests can share one keyring.
inline std::string unique_address(const std::string& domain = "velmora.test") {
  std::random_device device;
  return "t" + std::to_string(device()) + std::to_string(getpid()) + "@" + domain;
}

class SmtpPeer {
 public:
  // `login` is the only account the servers accept, with kPeerSecret.
  explicit SmtpPeer(const std::string& login) {
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/support/smtp_server.py";
    const std::string folder = dir_.path().string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      execl("/usr/bin/python3", "python3", script.c_str(), folder.c_str(), "--login", login.c_str(), "--password",
            kPeerSecret, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    stdin_ = in_pipe[1];
    std::string line;
    char c;
    while (read(out_pipe[0], &c, 1) == 1 && c != '\n') line += c;
    close(out_pipe[0]);
    if (line.empty()) throw std::runtime_error("the SMTP test server did not start");
    ports_ = nlohmann::json::parse(line);
    setenv("SSL_CERT_FILE", ports_["ca"].get<std::string>().c_str(), 1);
  }
  ~SmtpPeer() {
    unsetenv("SSL_CERT_FILE");
    close(stdin_);  // the server stops when its input closes
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  // Listeners: tls, starttls, plain, wrongname, noauth, badnoop.
  uint16_t port(const std::string& listener) const { return ports_.at(listener).get<uint16_t>(); }

  // Captured messages, oldest first: {"eml": path, "listener", "mail_from", "rcpt_tos"}.
  std::vector<nlohmann::json> messages() const {
    std::vector<nlohmann::json> out;
    for (int n = 1;; ++n) {
      const auto base = dir_.path() / "messages" / std::to_string(n);
      if (!std::filesystem::exists(base.string() + ".eml")) break;
      auto envelope = nlohmann::json::parse(file_bytes(base.string() + ".json"));
      envelope["eml"] = base.string() + ".eml";
      out.push_back(envelope);
    }
    return out;
  }

  // One line per AUTH attempt: "<listener> <mechanism> <login> ok|refused".
  std::string auth_log() const { return file_bytes(dir_.path() / "auth.log"); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  nlohmann::json ports_;
};

// A loopback port on which nothing listens. The port stays bound (without listening) for the whole
// test process: a connection to it is refused, and no other process's server can take it meanwhile,
// as one could once a port found free had been closed again. Its number holds 535, the SMTP code of
// a refused password, where one such port is free: the client's description of the failed
// connection names the port, and must still read as a server that cannot be reached.
class ClosedPort {
 public:
  ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bound = false;
    for (uint16_t port = 53500; port < 53600 && !bound; ++port) {
      address.sin_port = htons(port);
      bound = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    if (!bound) {
      address.sin_port = 0;
      bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~ClosedPort() { close(fd_); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

inline uint16_t closed_port() {
  static const ClosedPort reserved;
  return reserved.port();
}

// A loopback server that accepts connections (through its backlog) and never says a word.
class SilentServer {
 public:
  SilentServer() { fd_ = testing_support::listen_on_loopback(port_, 16); }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testing_support
