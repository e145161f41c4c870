/*
 * Runs programs and talks to them for the tests: spawn() forks a child with a merged environment,
 * run_process() collects its output, and ServedHost keeps a browser-mode host running and takes
 * its address and token from the URL it prints. http_request() and invoke_over_http() can then
 * call that host. The parent closes its writing ends of the pipes after the fork, or end of input
 * would never arrive. Children lead their own process group, so that a forced kill reaches their
 * descendants too.
 */
#include "support/test_support.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "velmora-host-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string holds the real name only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ignored);
}

namespace {

// No test reaches the real update server: the hosts the tests start, and the services they build
// in process, ask a loopback port where nothing listens unless a test names its own server.
const bool update_endpoint_closed = [] {
  // This runs while the program's globals are initialised, and replaces an inherited value. An
  // entry in a test's own Env still wins, since merged_env() applies those last.
  setenv("VELMORA_UPDATE_ENDPOINT", kClosedUpdateEndpoint, 1);
  return true;
}();

std::vector<std::string> merged_env(const Env& extra) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    // Only the first '=' splits, so "A=b=c" gives the name "A" and the value "b=c".
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : extra) all[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

void drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // On a blocking descriptor the loop would last until end of input; ServedHost makes its own
    // non-blocking, so an empty pipe ends it too.
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // Any other count makes curl abort the transfer.
  return size * count;
}

size_t collect_header(char* data, size_t size, size_t count, void* target) {
  std::string line(data, size * count);
  auto colon = line.find(':');
  // curl also passes the status line and the closing blank line, which have no colon here. A
  // repeated header keeps its last value.
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(value.begin());
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(target))[name] = value;
  }
  return size * count;
}

}  // namespace

pid_t spawn(const std::vector<std::string>& argv, const Env& env, int out_fd, int err_fd) {
  auto env_strings = merged_env(env);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // dup2 leaves close-on-exec off on the copies, so the child keeps these while the O_CLOEXEC
    // pipe ends vanish at execve.
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    std::vector<char*> args, envp;
    for (auto& a : const_cast<std::vector<std::string>&>(argv)) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    // execve does not search PATH, so argv[0] has to be a path.
    execve(args[0], args.data(), envp.data());
    // _exit skips the exit handlers and stream buffers copied from the parent. A program that
    // could not be started thus shows as exit code 127.
    _exit(127);
  }
  return pid;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int listen_on_loopback(uint16_t& port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address's port is still 0, so bind picks a free one and getsockname tells which. On
  // failure `port` is left as it was.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

ProcessResult run_process(const std::vector<std::string>& argv, const Env& env, std::chrono::milliseconds timeout) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = spawn(argv, env, out_pipe[1], err_pipe[1]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Both pipes are watched together: reading one to its end first could leave the child blocked on
  // the other once that is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The negative number addresses the whole group that spawn() set up.
      kill(-pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (auto& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(f.fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(f.fd);
        // poll ignores negative descriptors, so the loop can go on with the other pipe alone.
        f.fd = -1;
        --open_count;
      } else {
        (f.fd == fds[0].fd ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal, the timeout's SIGKILL included, gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ServedHost::ServedHost(Env env, const std::function<void(const std::filesystem::path&)>& prepare,
                       const std::vector<std::string>& launcher) {
  // Set after the caller's entries, so the temporary folder wins over a HOME given in `env`.
  env["HOME"] = home_.path().string();
  env["XDG_DATA_HOME"] = (home_.path() / ".local/share").string();
  if (prepare) prepare(home_.path());
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv = launcher;
  argv.insert(argv.end(), {VELMORA_EXECUTABLE, "--serve"});
  pid_ = spawn(argv, env, out_pipe[1], err_pipe[1]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  err_fd_ = err_pipe[0];
  // stderr_text() reads this while the host runs and must not wait for more.
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The start URL line may follow other output of the start (the data-folder move's lines).
  auto url_line_read = [&out] {
    const auto at = out.find("http://127.0.0.1:");
    // The newline is needed too: a read may end in the middle of the URL.
    return at != std::string::npos && out.find('\n', at) != std::string::npos;
  };
  while (!url_line_read() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_pipe[0], POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char buffer[512];
      ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  close(out_pipe[0]);
  const auto start = out.find("http://127.0.0.1:");
  if (start == std::string::npos) throw std::runtime_error("host did not start: " + out + stderr_text());
  url_ = out.substr(start, out.find('\n', start) - start);
  const auto slash = url_.find('/', 7);
  base_ = url_.substr(0, slash);
  token_ = url_.substr(url_.find("token=") + 6);
}

ServedHost::~ServedHost() {
  if (pid_ > 0) {
    // SIGTERM goes to the host alone, which gets 50 waits of 50 ms, 2.5 seconds, to end before its
    // group is killed. home_ is removed after this body, once the host has been reaped.
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (err_fd_ >= 0) close(err_fd_);
}

std::string ServedHost::stderr_text() const {
  static std::string collected;
  if (err_fd_ >= 0) drain(err_fd_, collected);
  return collected;
}

HttpResponse http_request(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                          const std::string& body, std::chrono::milliseconds timeout) {
  HttpResponse response;
  CURL* curl = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
  // Keeps proxy settings in the environment from diverting loopback calls.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  if (method == "POST") {
    // curl keeps just the pointer, and `body` outlives the transfer. The explicit size allows zero
    // bytes and an empty body.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  // A transfer that fails leaves the status at 0, even if part of the body has arrived.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return response;
}

std::string invoke_over_http(const ServedHost& host, const std::string& command, const std::string& args_json) {
  const std::vector<std::string> headers = {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url(),
                                            "Content-Type: application/json"};
  auto session = http_request("POST", host.base_url() + "/__velmora/session", headers);
  if (session.status != 200) throw std::runtime_error("session refused: " + std::to_string(session.status));
  // The invoke request has to name the page that the session call just opened, so the two requests
  // must go in this order.
  const auto page = nlohmann::json::parse(session.body)["page"].get<uint64_t>();
  nlohmann::json request{{"cmd", command}, {"args", nlohmann::json::parse(args_json)}, {"page", page}};
  auto answer = http_request("POST", host.base_url() + "/__velmora/invoke", headers, request.dump());
  if (answer.status != 200) throw std::runtime_error("invoke refused: " + std::to_string(answer.status));
  return answer.body;
}

}  // namespace testing_support
