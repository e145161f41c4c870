/*
 * Turns the command line into run options and starts the application. run_app wires the services,
 * the setup hook and the command dispatcher into a builder, has the context built on a separate
 * thread with a fixed stack size while it waits, then passes that context to the builder's run.
 * Bad arguments end the process with code 2, a failed context build with 101.
 */
#include "src/lib/run_app.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "manifest/app_context.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/setup_hook.hpp"

namespace velmora {

namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
  const std::function<webshell::AppContext()>* build;
  // Stays empty unless build returns normally, which is how the waiting thread learns of a
  // failure.
  std::optional<webshell::AppContext> result;
};

void* context_thread_main(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception leaving a thread's start function would terminate the process, so it is logged
  // here and the empty result carries the failure.
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    std::cerr << "thread 'generated context creation' failed: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "thread 'generated context creation' failed\n";
  }
  return nullptr;
}

}  // namespace

webshell::AppContext build_context_on_thread(const std::function<webshell::AppContext()>& build) {
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  pthread_t thread;
  // The thread works on job in this stack frame, which is valid only because the join below comes
  // before any return. pthread_create returns its error code, hence strerror on that value and not
  // on errno.
  const int error = pthread_create(&thread, &attributes, context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(error) << std::endl;
    std::exit(101);
  }
  // Must precede the join, after which the handle is no longer valid.
  pthread_setname_np(thread, "ctx-creation");
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::cerr << "the generated application context failed during creation" << std::endl;
    std::exit(101);
  }
  return std::move(*job.result);
}

webshell::RunOptions parse_run_options(int argc, char** argv) {
  webshell::RunOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--serve") {
      options.serve = true;
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      // "80a" stops at the 'a' and is refused. The range is checked on the long, since 65536 cast
      // to uint16_t would become 0. A "--port" with nothing after it falls through to the usage
      // message.
      if (*end != '\0' || port < 0 || port > 65535) {
        std::cerr << "velmora: invalid port " << argv[i] << "\n";
        std::exit(2);
      }
      options.port = static_cast<uint16_t>(port);
    } else {
      std::cerr << "usage: velmora [--serve [--port N]]\n";
      std::exit(2);
    }
  }
  return options;
}

int run_app(const webshell::RunOptions& options) {
  webshell::AppBuilder builder;
  register_start_services(builder);
  builder.setup(setup_hook);
  builder.invoke_handler(invoke_dispatch);
  const std::function<webshell::AppContext()> build = [] {
    // A test seam: the context build fails on purpose, to check the fatal path end to end.
    if (const char* fail = std::getenv("VELMORA_TEST_FAIL_CONTEXT"); fail && *fail) {
      // Thrown on the context thread and caught there, so it ends in exit code 101.
      throw std::runtime_error("context build failure requested");
    }
    return manifest::build_app_context(webshell::embedded_assets());
  };
  auto context = build_context_on_thread(build);
  return builder.run(std::move(context), options);
}

}  // namespace velmora
