// The HTTP server: routes to the replies, limits, and the signals.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <httplib.h>

#include "serve.h"

namespace slu::internal {

namespace {

// Copies a Reply into httplib's response and labels every body application/json, error bodies
// included.
void send(const Reply &reply, httplib::Response &res) {
  res.status = reply.status;
  res.set_content(reply.body, "application/json");
}

// Messages for the error handler. Any other status below 500 reads as bad request, and 500 or
// above as internal error.
const char *status_text(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timeout";
    case 413: return "request body too large";
    case 414: return "request URI too long";
    default: return status < 500 ? "bad request" : "internal error";
  }
}

// The test is a prefix match, so "application/json; charset=utf-8" counts. A missing header gives
// an empty value and false.
bool is_json(const httplib::Request &req) {
  return req.get_header_value("Content-Type").rfind("application/json", 0) == 0;
}

// Writes one line per entry and flushes once at the end.
void log_lines(const std::vector<std::string> &lines) {
  for (const std::string &line : lines) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

bool run_server(const ServeSettings &settings, Failure *failure) {
  // The signals are taken by one thread with sigwait(): blocked here, before
  // any thread starts, so that every thread inherits the mask and no handler
  // runs inside a request.
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client gone is a failed write, not the end

  ServedModels models;
  LoadOptions load_options;
  load_options.normalize = settings.normalize;
  // If any model fails to load, start-up ends before a socket is opened.
  if (!models.load(settings.models, load_options, failure)) return false;
  for (const std::shared_ptr<const ServedModel> &model : models.all()) {
    std::fprintf(stderr, "slu_serve: model %s loaded from %s in %.1f ms\n", model->name.c_str(),
                 model->prefix.c_str(), model->load_seconds * 1000);
  }

  GrammarScratch scratch;
  PlaygroundModels playground_models(&scratch, load_options);
  httplib::Server server;
  // httplib calls this factory to make its worker pool. Each pool thread serves one connection at
  // a time, so threads bounds the number of connections served at once.
  server.new_task_queue = [&settings] {
    return new httplib::ThreadPool(static_cast<std::size_t>(settings.threads));
  };
  // An answer goes out at once, not held back for the client's acknowledgement.
  server.set_tcp_nodelay(true);
  // A connection serves up to 1,000 requests (httplib's default is 5), then
  // its thread goes to the next client waiting, if any.
  server.set_keep_alive_max_count(1000);
  // A body over max_body ends in 413, and the error handler below adds the limit to its message.
  server.set_payload_max_length(settings.max_body);
  server.set_read_timeout(settings.timeout, 0);
  server.set_write_timeout(settings.timeout, 0);
  // Runs for statuses that httplib sets itself. It captures settings by reference, which stays
  // valid because settings outlives server.
  server.set_error_handler([&settings](const httplib::Request &, httplib::Response &res) {
    if (!res.body.empty()) return;  // a reply's own error
    std::string message = status_text(res.status);
    // With the default max_body this reads "request body too large: more than 1048576 bytes".
    if (res.status == 413) message += ": more than " + std::to_string(settings.max_body) + " bytes";
    send(error_reply(res.status, message), res);
  });
  // An exception escaping a handler, such as a json type_error or bad_alloc, becomes a 500
  // carrying its what() text. An exception not derived from std::exception keeps "unknown
  // exception".
  server.set_exception_handler(
      [](const httplib::Request &, httplib::Response &res, std::exception_ptr error) {
        std::string what = "unknown exception";
        try {
          std::rethrow_exception(error);
        } catch (const std::exception &e) {
          what = e.what();
        } catch (...) {
        }
        send(error_reply(500, "internal error: " + what), res);
      });

  // The handlers capture models, scratch and playground_models by reference. listen_after_bind,
  // which runs them, returns before these locals go out of scope.
  server.Get("/health", [&](const httplib::Request &, httplib::Response &res) {
    send(health_reply(models), res);
  });
  server.Get("/models", [&](const httplib::Request &, httplib::Response &res) {
    send(models_reply(models), res);
  });
  server.Post("/understand", [&](const httplib::Request &req, httplib::Response &res) {
    send(understand_reply(models, req.body), res);
  });
  server.Post("/check", [&](const httplib::Request &req, httplib::Response &res) {
    send(check_reply(&scratch, req.body, is_json(req)), res);
  });
  if (settings.playground) {
    const std::string folder =
        settings.playground_dir.empty() ? playground_folder() : settings.playground_dir;
    // index.html must exist and the mount must succeed before any playground route is added;
    // otherwise start-up fails before listening.
    if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / "index.html") ||
        !server.set_mount_point("/", folder))
      return failed(failure, "can't read:", folder + "/index.html");
    server.Post("/playground/understand", [&](const httplib::Request &req, httplib::Response &res) {
      send(playground_understand_reply(&playground_models, req.body), res);
    });
    server.Post("/playground/check", [&](const httplib::Request &req, httplib::Response &res) {
      send(playground_check_reply(&scratch, req.body), res);
    });
    server.Post("/playground/expect", [&](const httplib::Request &req, httplib::Response &res) {
      send(playground_expect_reply(&playground_models, req.body), res);
    });
  }

  // Port 0 asks the system for a free port, which bind_to_any_port returns. The port <= 0 test
  // below covers a failure from either call.
  int port = settings.port;
  if (port == 0) {
    port = server.bind_to_any_port(settings.host);
  } else if (!server.bind_to_port(settings.host, port)) {
    port = -1;
  }
  if (port <= 0)
    return failed(failure, "can't listen on:", settings.host + ":" + std::to_string(settings.port));
  const bool ipv6 = settings.host.find(':') != std::string::npos;
  std::printf("http://%s%s%s:%d/\n", ipv6 ? "[" : "", settings.host.c_str(), ipv6 ? "]" : "", port);
  std::fflush(stdout);

  // Both threads share this flag so that whichever ends first tells the other, and a SIGHUP that
  // arrives after stopping has begun does not reload.
  std::atomic<bool> stopping{false};
  std::thread signal_thread([&] {
    for (;;) {
      int signal_number = 0;
      // sigwait receives these signals because every thread has them blocked; a failed wait is
      // simply retried.
      if (sigwait(&signals, &signal_number) != 0) continue;
      if (signal_number == SIGHUP && !stopping) {
        std::fprintf(stderr, "slu_serve: SIGHUP: reloading the models\n");
        log_lines(models.reload());
        continue;
      }
      // exchange makes the stop message print only once, even if both SIGINT and SIGTERM arrive.
      // server.stop() makes listen_after_bind return.
      if (!stopping.exchange(true)) {
        std::fprintf(stderr, "slu_serve: stopping on %s\n",
                     signal_number == SIGINT ? "SIGINT" : "SIGTERM");
        std::fflush(stderr);
      }
      server.stop();
      return;
    }
  });
  // Blocks while serving, until stop() is called or listening fails.
  const bool served = server.listen_after_bind();
  // The server ended on its own: the signal thread is woken to end too.
  if (!stopping.exchange(true)) pthread_kill(signal_thread.native_handle(), SIGTERM);
  // The SIGTERM sent above is blocked, so only sigwait takes it. With stopping already true, the
  // signal thread just stops the server and returns.
  signal_thread.join();
  // Unlike the bind failure above, this message names the port that was actually bound.
  if (!served)
    return failed(failure, "can't listen on:", settings.host + ":" + std::to_string(port));
  return true;
}

}  // namespace slu::internal
