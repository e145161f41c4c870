#include "src/lib/pdf/headless_browser.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "src/lib/os_error.hpp"
#include "src/lib/pdf/font_rendering.hpp"
#include "src/lib/pdf/private_folders.hpp"

extern char** environ;

namespace velmora::pdf {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kFontConfigName = "fonts.conf";
constexpr auto kCloseGrace = std::chrono::seconds(3);
constexpr auto kExitPoll = std::chrono::milliseconds(10);

const std::string kStopped = "le navigateur s'est arrêté";

// Writing to a pipe whose reader is gone raises SIGPIPE in the writing thread; keep it blocked on
// this thread while we write, and discard it when it was raised, so a crashed browser is an error.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SigpipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    const timespec zero{0, 0};
    while (sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t previous_;
};

// Moves a descriptor to 10 or above, so the child's dup2 onto 3 and 4 cannot overwrite it.
int move_high(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool exited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the leader a zombie, so its id (the group id) cannot be reused before we kill
  // the rest of the group.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

std::vector<std::string> browser_arguments(const fs::path& executable, const fs::path& profile) {
  std::vector<std::string> args = {
      executable.string(),
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile.string(),
      "--disable-gpu",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-extensions",
      "--disable-breakpad",
      "--disable-crash-reporter",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
      "--metrics-recording-only",
      "--no-pings",
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "--password-store=basic",
      "--mute-audio",
      "--hide-scrollbars",
  };
  // The sandbox refuses to start as root; it stays on for every other user.
  if (geteuid() == 0) args.emplace_back("--no-sandbox");
  args.emplace_back("about:blank");
  return args;
}

// The browser's environment: this process's, with every folder where it or its libraries keep
// per-user state inside the conversion's private profile, so it writes nothing of its own anywhere
// else and it all goes with the profile. --user-data-dir alone does not do it: the crash handler's
// database ("Crash Reports") goes in the default profile under XDG_CONFIG_HOME (or HOME/.config),
// and GLib's settings client writes into the runtime or cache folder. The user's data folder stays
// named, so the fonts installed for this user are still found; the browser only reads there. Its
// fontconfig file is the profile's (font_rendering.hpp).
std::vector<std::string> browser_environment(const fs::path& profile) {
  constexpr std::string_view kReplaced[] = {
      "TMPDIR",          "HOME",          "XDG_CONFIG_HOME",    "XDG_CACHE_HOME", "XDG_STATE_HOME",
      "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "CHROME_CONFIG_HOME", "FONTCONFIG_FILE"};
  auto replaced = [&](std::string_view entry) {
    for (auto name : kReplaced) {
      if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (!replaced(*e)) env.emplace_back(*e);
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data && *data) {
    env.push_back(std::string("XDG_DATA_HOME=") + data);
  } else if (home && *home) {
    env.push_back("XDG_DATA_HOME=" + (fs::path(home) / ".local/share").string());
  }
  // The homes for configuration, cache and state follow HOME; the runtime folder falls back to
  // the cache.
  env.push_back("HOME=" + profile.string());
  env.push_back("TMPDIR=" + profile.string());
  env.push_back("FONTCONFIG_FILE=" + (profile / kFontConfigName).string());
  return env;
}

}  // namespace

HeadlessBrowser::~HeadlessBrowser() { shut_down(); }

std::optional<std::string> HeadlessBrowser::launch(const fs::path& executable) {
  auto made = make_private_folder("profile");
  if (auto* error = std::get_if<std::string>(&made)) return *error;
  profile_ = std::get<fs::path>(std::move(made));
  if (auto error = write_file(profile_ / kFontConfigName, font_rendering_config())) return *error;

  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return os_error_text(errno);
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    const int saved = errno;
    close(to_child[0]);
    close(to_child[1]);
    return os_error_text(saved);
  }
  int child_in = move_high(to_child[0]);
  int child_out = move_high(from_child[1]);
  to_browser_ = to_child[1];
  from_browser_ = from_child[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, child_in, 3);
  posix_spawn_file_actions_adddup2(&actions, child_out, 4);

  // Its own process group, so that the browser and every helper it starts end together; default
  // signal handling and an empty mask, whatever this thread had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);

  auto args = browser_arguments(executable, profile_);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  auto env_strings = browser_environment(profile_);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(child_in);
  close(child_out);
  if (spawned != 0) return os_error_text(spawned);
  pid_ = pid;

  // The browser is ready once it answers on the pipe; something that is no browser never does.
  auto version = call("Browser.getVersion");
  if (version.error) return version.error;
  return std::nullopt;
}

std::optional<std::string> HeadlessBrowser::write_all(const std::string& data) {
  SigpipeBlock block;
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(to_browser_, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EPIPE ? kStopped : os_error_text(errno);
    }
    written += static_cast<size_t>(n);
  }
  return std::nullopt;
}

std::optional<std::string> HeadlessBrowser::read_message(json& message) {
  for (;;) {
    const auto end = inbox_.find('\0');
    if (end != std::string::npos) {
      message = json::parse(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
      inbox_.erase(0, end + 1);
      if (message.is_discarded()) return "réponse illisible du navigateur";
      return std::nullopt;
    }
    // The idle time-out counts from the last byte the browser sent.
    pollfd ready{from_browser_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(idle_timeout_.count()));
    if (polled < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    if (polled == 0) {
      const auto seconds = std::chrono::duration<double>(idle_timeout_).count();
      char text[96];
      std::snprintf(text, sizeof text, "le navigateur ne répond plus depuis %g s", seconds);
      return std::string(text);
    }
    char buffer[65536];
    const ssize_t n = read(from_browser_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    if (n == 0) return kStopped;
    inbox_.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<std::string> HeadlessBrowser::send(const std::string& method, json params, const std::string& session) {
  if (pid_ < 0) return kStopped;
  json request{{"id", next_id_++}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) request["sessionId"] = session;
  return write_all(request.dump() + '\0');
}

CdpResult HeadlessBrowser::call(const std::string& method, json params, const std::string& session) {
  if (pid_ < 0) return {nullptr, kStopped};
  const int id = next_id_;
  if (auto error = send(method, std::move(params), session)) return {nullptr, error};
  for (;;) {
    json message;
    if (auto error = read_message(message)) return {nullptr, error};
    if (message.contains("method")) {
      if (!hooked(message)) events_.push_back(std::move(message));
      continue;
    }
    if (!message.contains("id") || message["id"] != id) continue;
    if (message.contains("error")) {
      const auto& failure = message["error"];
      std::string text = failure.value("message", std::string("erreur inconnue"));
      if (failure.contains("data") && failure["data"].is_string())
        text += " (" + failure["data"].get<std::string>() + ")";
      return {nullptr, text};
    }
    return {message.value("result", json::object()), std::nullopt};
  }
}

std::optional<std::string> HeadlessBrowser::wait_for_event(const std::string& method, const std::string& session) {
  auto matches = [&](const json& event) {
    return event.value("method", std::string()) == method && event.value("sessionId", std::string()) == session;
  };
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (matches(*it)) {
      events_.erase(it);
      return std::nullopt;
    }
  }
  if (pid_ < 0) return kStopped;
  for (;;) {
    json message;
    if (auto error = read_message(message)) return error;
    if (!message.contains("method") || hooked(message)) continue;
    if (matches(message)) return std::nullopt;
    events_.push_back(std::move(message));
  }
}

void HeadlessBrowser::shut_down() {
  if (pid_ > 0) {
    // Ask for an orderly close first, so the browser ends its helpers itself; whatever of the group
    // is still there after the grace period is killed.
    if (to_browser_ >= 0) {
      json request{{"id", next_id_++}, {"method", "Browser.close"}, {"params", json::object()}};
      write_all(request.dump() + '\0');
    }
    close_fd(to_browser_);
    const auto deadline = std::chrono::steady_clock::now() + kCloseGrace;
    while (!exited(pid_) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kExitPoll);
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  close_fd(to_browser_);
  close_fd(from_browser_);
  if (!profile_.empty()) {
    std::error_code ignored;
    fs::remove_all(profile_, ignored);
    profile_.clear();
  }
}

}  // namespace velmora::pdf
