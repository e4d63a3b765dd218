// A load client for slu_serve on the loopback address: C connections kept
// alive (one thread and one httplib client each) send POST /understand with
// the utterances of a file in turn, until each has sent N requests or the
// time limit has passed. Prints one line:
//   connections <c>: <r> requests in <t> s, <x> requests/s, p50 <a> ms, p99 <b> ms, <f> failed
//
// Usage: serve_load_client <port> <connections> <requests per connection>
//                          <seconds at most> <utterances file>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
  std::vector<double> latencies_ms;
  long failed = 0;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "Usage: %s <port> <connections> <requests per connection> <seconds at most> "
                 "<utterances file>\nExample: %s 8080 4 2000 10 examples/pizzeria.utterances\n",
                 argv[0], argv[0]);
    return 1;
  }
  const int port = std::atoi(argv[1]);
  const int connections = std::clamp(std::atoi(argv[2]), 1, 64);
  const long per_connection = std::clamp(std::atol(argv[3]), 1L, 1000000L);
  const double seconds = std::clamp(std::atof(argv[4]), 0.1, 300.0);
  std::vector<std::string> bodies;
  std::ifstream in(argv[5]);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    bodies.push_back(nlohmann::json{{"text", line.substr(0, line.find('\t'))}}.dump());
  }
  if (bodies.empty()) {
    std::fprintf(stderr, "%s: no utterance in %s\n", argv[0], argv[5]);
    return 1;
  }

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<Tally> tallies(static_cast<std::size_t>(connections));
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(10, 0);
      Tally &tally = tallies[static_cast<std::size_t>(c)];
      tally.latencies_ms.reserve(static_cast<std::size_t>(per_connection));
      for (long i = 0; i < per_connection && Clock::now() < deadline; ++i) {
        const std::string &body = bodies[static_cast<std::size_t>(i + c) % bodies.size()];
        const Clock::time_point sent = Clock::now();
        const httplib::Result result = client.Post("/understand", body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        if (!result || result->status != 200) {
          ++tally.failed;
          continue;
        }
        tally.latencies_ms.push_back(ms);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all;
  long failed = 0;
  for (const Tally &tally : tallies) {
    all.insert(all.end(), tally.latencies_ms.begin(), tally.latencies_ms.end());
    failed += tally.failed;
  }
  std::sort(all.begin(), all.end());
  auto percentile = [&](double p) {
    if (all.empty()) return 0.0;
    const std::size_t at = std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()));
    return all[at];
  };
  std::printf(
      "connections %2d: %7zu requests in %6.2f s, %8.0f requests/s, p50 %.3f ms, "
      "p99 %.3f ms, %ld failed\n",
      connections, all.size(), elapsed, all.size() / elapsed, percentile(0.50), percentile(0.99),
      failed);
  return failed == 0 ? 0 : 1;
}
