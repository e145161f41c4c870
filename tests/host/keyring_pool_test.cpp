// The credential store is reached off the main loop: against a stand-in Secret Service that holds
// its answer, the real host keeps answering other invocations meanwhile.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "support/test_support.hpp"

namespace {

using namespace testing_support;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Declares just the two methods that on_call answers. GDBus uses it to route calls to the object,
// so a method added there must be added here too.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg name="algorithm" type="s" direction="in"/><arg name="input" type="v" direction="in"/>
      <arg name="output" type="v" direction="out"/><arg name="result" type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg name="attributes" type="a{ss}" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/><arg name="locked" type="ao" direction="out"/>
    </method>
  </interface>
</node>)";

// A private bus (its own dbus-daemon, nothing activated) holding a Secret Service that holds no item
// and opens a session only once released, as a keyring busy unlocking would.
class HeldKeyring {
 public:
  // The steps depend on each other: the daemon needs its configuration, the serving thread needs
  // the daemon's socket, and a caller needs to know whether the name was claimed.
  HeldKeyring() {
    const auto config = dir_.path() / "bus.conf";
    address_ = "unix:path=" + (dir_.path() / "bus").string();
    std::ofstream(config) << "<busconfig><type>session</type><listen>" << address_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    // --nofork keeps the daemon under this process id, which the destructor signals and waits for.
    // If exec fails, _exit ends the child without running the test program's own exit handlers.
    daemon_ = fork();
    if (daemon_ == 0) {
      execlp("dbus-daemon", "dbus-daemon", "--nofork", ("--config-file=" + config.string()).c_str(), nullptr);
      _exit(127);
    }
    // The socket file shows that the daemon is listening. After 30 s the wait ends anyway, and the
    // failed connection then makes ready() false.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(dir_.path() / "bus") && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::promise<bool> ready;
    auto owned = ready.get_future();
    thread_ = std::thread([this, &ready] { serve(ready); });
    // Blocks until serve reports. From then on loop_ and context_ are set and may be read from
    // this thread.
    ready_ = owned.get();
  }
  // The held call is released before the loop is told to quit, and the thread is joined before the
  // daemon it talks to is stopped. waitpid keeps the child from staying behind as a zombie.
  ~HeldKeyring() {
    release();
    if (loop_) g_main_loop_quit(loop_);
    if (thread_.joinable()) thread_.join();
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }

  // True once a session has been asked, within `limit`.
  bool asked_within(std::chrono::seconds limit) { return asked_future_.wait_for(limit) == std::future_status::ready; }

  // Opens the held session, and any asked later at once.
  void release() {
    // The exchange makes a second call do nothing: the test releases the keyring and the
    // destructor does so again.
    if (released_.exchange(true) || !context_) return;
    // Runs the callback on the keyring's thread, which owns the context, so the held call and its
    // flag need no lock.
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<HeldKeyring*>(data);
          self->open_at_once_ = true;
          // The exchange clears the pointer, as an invocation may be answered only once.
          if (self->held_) open_session(std::exchange(self->held_, nullptr));
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  void serve(std::promise<bool>& ready) {
    GMainContext* context = g_main_context_new();
    context_ = context;
    // GDBus delivers an object's calls in the context that was the thread's default when it was
    // registered. Without this they would go to the global context, which nothing runs here.
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    bool ok = bus && node &&
              g_dbus_connection_register_object(bus, "/org/freedesktop/secrets", node->interfaces[0], &vtable, this,
                                                nullptr, nullptr) > 0;
    if (ok) {
      // The name is claimed after the object is registered, so a client that finds the name also
      // finds the object.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.secrets", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      ok = reply != nullptr;
      if (reply) g_variant_unref(reply);
    }
    loop_ = g_main_loop_new(context, FALSE);
    // Reported only once loop_ exists, because the destructor uses it; on failure the thread skips
    // the loop and cleans up.
    ready.set_value(ok);
    if (ok) g_main_loop_run(loop_);
    if (node) g_dbus_node_info_unref(node);
    if (bus) g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<HeldKeyring*>(data);
    // Two empty lists, unlocked and locked: there is no stored password to find.
    if (std::string(method) == "SearchItems") {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@ao@ao)", g_variant_new_objv(nullptr, 0), g_variant_new_objv(nullptr, 0)));
      return;
    }
    // OpenSession: held until released.
    if (self->open_at_once_) return open_session(invocation);
    // Returning without a reply leaves the caller waiting; GDBus allows the answer to be given
    // later from the kept invocation.
    self->held_ = invocation;
    // A promise can be set once and throws the second time, so the flag lets only the first
    // request through.
    if (!self->asked_set_.exchange(true)) self->asked_.set_value();
  }

  static void open_session(GDBusMethodInvocation* invocation) {
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(@vo)", g_variant_new_variant(g_variant_new_string("")), "/org/freedesktop/secrets/session/1"));
  }

  TempDir dir_;
  std::string address_;
  pid_t daemon_ = -1;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  GMainContext* context_ = nullptr;
  bool ready_ = false;
  // Touched on the keyring's own thread only.
  GDBusMethodInvocation* held_ = nullptr;
  bool open_at_once_ = false;
  std::promise<void> asked_;
  // Must stay below asked_, since members are initialised in the order they are declared.
  std::future<void> asked_future_ = asked_.get_future();
  std::atomic<bool> asked_set_{false};
  std::atomic<bool> released_{false};
};

TEST(KeyringOffTheMainLoop, OtherInvocationsAreAnsweredWhileTheKeyringIsSlow) {
  HeldKeyring keyring;
  ASSERT_TRUE(keyring.ready());
  // The host gets the private bus as its session bus, so it never reaches the user's real keyring.
  // It is declared after the keyring and therefore stops first.
  ServedHost host({{"DBUS_SESSION_BUS_ADDRESS", keyring.address()}});
  const std::vector<std::string> headers = {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url(),
                                            "Content-Type: application/json"};
  // The session request hands out the page number that the invocations below send along.
  const auto page =
      json::parse(http_request("POST", host.base_url() + "/__velmora/session", headers).body)["page"].get<uint64_t>();
  auto invoke = [&](const std::string& command, json args) {
    const json request{{"cmd", command}, {"args", std::move(args)}, {"page", page}};
    return json::parse(http_request("POST", host.base_url() + "/__velmora/invoke", headers, request.dump()).body);
  };

  // On its own thread, because this request returns only after release().
  auto keyring_call = std::async(std::launch::async, [&] {
    return invoke("email_has_password", {{"email", "a@b.tn"}});
  });
  // Wait until the host has really asked the keyring; otherwise the version could be answered
  // before the slow call began, which would prove nothing.
  ASSERT_TRUE(keyring.asked_within(std::chrono::seconds(60)));
  // The keyring holds its answer: a host whose main loop waited for it would answer nothing else
  // until its call to the keyring gives up, after D-Bus's 25 s. The version is asked for with a
  // bound below that, far above what a loaded machine takes to answer it.
  auto version = std::async(std::launch::async, [&] { return invoke("plugin:app|version", json::object()); });
  EXPECT_EQ(version.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the main loop waited for the keyring";
  // A wait of zero only looks at the state: the keyring request is still open, so the version did
  // overtake it.
  EXPECT_EQ(keyring_call.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Must come before get() on the keyring call, which would otherwise wait for an answer nobody
  // gives.
  keyring.release();
  EXPECT_EQ(version.get()["value"], "1.0.8");
  EXPECT_EQ(keyring_call.get(), (json{{"ok", true}, {"value", false}}));
}

}  // namespace
