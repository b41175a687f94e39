// The real veluna binary with its caller on a telnet socket (listen:...,telnet): how long a key
// takes to come back as its echo, and how much CPU the door uses while it waits at the menu; and
// how fast the door's text passes the line's layers on its way to a socket.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/proc_figures.h"
#include "e2e/sample_dialogue.h"
#include "figures.h"
#include "platform/line.h"

namespace veluna::e2e {
namespace {

std::string TelnetLine(int port) { return "listen:127.0.0.1:" + std::to_string(port) + ",telnet"; }

// The median of 1000 keys typed into the reason field, a letter and a backspace in turn, each
// from the moment it is sent until its echo has arrived.
void BM_KeyToEcho(benchmark::State& state) {
  SampleBbs bbs(RemoteCaller());
  for (auto _ : state) {
    DoorProcess door(bbs, TelnetLine(FreePort()));
    if (!door.WaitFor(kReasonScreen)) {
      state.SkipWithError("the reason screen did not come");
      break;
    }
    std::vector<double> micros;
    for (int key = 0; key < 1000; ++key) {
      const bool letter = key % 2 == 0;
      const size_t from = door.Received().size();
      auto sent = std::chrono::steady_clock::now();
      door.Send(letter ? "a" : "\b");
      if (!door.WaitFor(letter ? "a" : "\b", from)) {
        state.SkipWithError("a key was not echoed");
        break;
      }
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
    }
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    const double median = micros.empty() ? 0 : micros[micros.size() / 2];
    state.SetIterationTime(median / 1e6);
    state.counters["median_us"] = median;
    door.Send("\x1b");
    door.Wait();
  }
}
BENCHMARK(BM_KeyToEcho)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// The door at the menu for 10 seconds, waiting for the caller's key: its share of one core.
void BM_CpuWaitingAtTheMenu(benchmark::State& state) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  for (auto _ : state) {
    DoorProcess door(bbs, TelnetLine(FreePort()));
    if (!door.WaitFor(kReasonScreen)) {
      state.SkipWithError("the reason screen did not come");
      break;
    }
    door.Send("Measuring\r");
    if (!door.WaitFor(kMenuShown)) {
      state.SkipWithError("the menu did not come");
      break;
    }
    const long before = CpuTicks(door.Pid());
    auto start = std::chrono::steady_clock::now();
    ::sleep(10);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = static_cast<double>(CpuTicks(door.Pid()) - before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] = 100.0 * used / seconds;
    door.Send("8\r");
    door.Wait();
  }
}
BENCHMARK(BM_CpuWaitingAtTheMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// 1 MiB of ANSI text with box characters, sent in blocks of 80 bytes as display files go, through
// the line's layers to a socket that a thread reads away.
void BM_TextThroughTheLine(benchmark::State& state, const char* options) {
  std::string text;
  while (text.size() < (1 << 20)) text += "\x1b[1;33;44m\xC9\xCD\xCD\xBB a line of text \xB1\xB1\xB1\x1b[0m\r\n";
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::thread reader([fd = sockets[1]] {
    char buffer[65536];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
  });
  std::string error;
  std::unique_ptr<Line> line = MakeLine("fd:" + std::to_string(sockets[0]) + options, error);
  if (line && line->Open()) {
    for (auto _ : state) {
      for (size_t at = 0; at < text.size(); at += 80) line->Send(std::string_view(text).substr(at, 80));
      line->Flush();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  } else {
    state.SkipWithError(error.c_str());
  }
  line.reset();
  ::shutdown(sockets[0], SHUT_RDWR);
  reader.join();
  ::close(sockets[0]);
  ::close(sockets[1]);
}
BENCHMARK_CAPTURE(BM_TextThroughTheLine, telnet_utf8, ",telnet,utf8")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veluna::e2e

int main(int argc, char** argv) {
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_KeyToEcho", "median_us", 1, "a key to its echo, telnet socket (median of 1000)", "us", ""},
       {"BM_CpuWaitingAtTheMenu", "cpu_percent", 1, "waiting 10 s at the menu, telnet socket: CPU", "% of a core",
        "< 0.1"},
       {"BM_TextThroughTheLine/telnet_utf8", "bytes_per_second", 1e-6, "text through a telnet,utf8 line to a socket",
        "MB/s", ""}});
}
