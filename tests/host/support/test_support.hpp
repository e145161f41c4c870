// Helpers for host tests: temporary folders, child processes of the real executable, HTTP requests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr const char* kClosedUpdateEndpoint = "https://127.0.0.1:1/updates/latest.json";

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal or timed out
  std::string out;
  std::string err;
};

using Env = std::map<std::string, std::string>;

// The whole content of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

// A TCP socket listening on 127.0.0.1 at a free port, which is stored in `port`; -1 on failure.
int listen_on_loopback(uint16_t& port, int backlog);

// Starts a program in a process group of its own, with `env` added to the current environment, its
// output and errors on the given descriptors and its input from /dev/null; answers its process id.
pid_t spawn(const std::vector<std::string>& argv, const Env& env, int out_fd, int err_fd);

// Runs a program to its end (killed after `timeout`), with `env` added to the current environment.
ProcessResult run_process(const std::vector<std::string>& argv, const Env& env = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The host in browser mode, started in its own HOME and XDG_DATA_HOME; stopped on destruction.
// `prepare`, when given, runs with the new HOME before the host starts (to lay out files).
// `launcher`, when given, is put before the program (a program that execs it, such as prlimit).
class ServedHost {
 public:
  explicit ServedHost(Env env = {}, const std::function<void(const std::filesystem::path& home)>& prepare = {},
                      const std::vector<std::string>& launcher = {});
  ~ServedHost();
  ServedHost(const ServedHost&) = delete;
  ServedHost& operator=(const ServedHost&) = delete;

  const std::string& start_url() const { return url_; }
  const std::string& base_url() const { return base_; }  // "http://127.0.0.1:PORT"
  const std::string& token() const { return token_; }
  std::string host_header() const { return base_.substr(7); }
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path data_dir() const { return home_.path() / ".local/share/data.velmora"; }
  std::string stderr_text() const;
  pid_t pid() const { return pid_; }

 private:
  TempDir home_;
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string url_, base_, token_;
};

struct HttpResponse {
  long status = 0;
  std::map<std::string, std::string> headers;  // lower-cased names
  std::string body;
};

// A request that has no answer within `timeout` has status 0.
HttpResponse http_request(const std::string& method, const std::string& url,
                          const std::vector<std::string>& headers = {}, const std::string& body = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Opens a page session and invokes one command through the loopback transport with the token;
// returns the answer envelope {"ok", "value"} as JSON text.
std::string invoke_over_http(const ServedHost& host, const std::string& command, const std::string& args_json = "{}");

}  // namespace testing_support
