// A headless browser started for one conversion and driven over the DevTools protocol on a pair of
// pipes (fds 3 and 4 of the child). No debugging port is opened, so no other local process can take
// control of the browser while it holds the document.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::pdf {

// The outcome of one protocol exchange: the result object, or an error text (French).
struct CdpResult {
  nlohmann::json value;
  std::optional<std::string> error;
};

class HeadlessBrowser {
 public:
  explicit HeadlessBrowser(std::chrono::milliseconds idle_timeout) : idle_timeout_(idle_timeout) {}
  // Closes the browser, ends its whole process group and removes its profile folder.
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // Starts `executable` headless with a fresh private profile and waits until it answers on the
  // pipe. Returns the error text when it cannot be started or does not answer.
  std::optional<std::string> launch(const std::filesystem::path& executable);

  // Sends one command (to the browser, or to an attached page when `session` is set) and waits for
  // its answer; events that arrive meanwhile are kept for `wait_for_event`.
  CdpResult call(const std::string& method, nlohmann::json params = nlohmann::json::object(),
                 const std::string& session = {});

  // Waits for the event `method` of `session`; the error text when the browser stops or goes silent.
  std::optional<std::string> wait_for_event(const std::string& method, const std::string& session);

  // Sends one command without waiting for its answer (answers to paused requests).
  std::optional<std::string> send(const std::string& method, nlohmann::json params, const std::string& session);

  // Called for every event as it arrives, while a call or a wait reads from the browser; answers
  // true when it dealt with the event, which is then not kept for `wait_for_event`.
  using EventHook = std::function<bool(const nlohmann::json& event)>;
  void set_event_hook(EventHook hook) { hook_ = std::move(hook); }

  pid_t pid() const { return pid_; }

 private:
  std::optional<std::string> read_message(nlohmann::json& message);
  bool hooked(const nlohmann::json& event) const { return hook_ && hook_(event); }
  std::optional<std::string> write_all(const std::string& data);
  void shut_down();

  std::chrono::milliseconds idle_timeout_;
  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::filesystem::path profile_;
  std::string inbox_;
  std::deque<nlohmann::json> events_;
  int next_id_ = 1;
  EventHook hook_;
};

}  // namespace velmora::pdf
