// The real veluna binary waiting for a key that does not come: at the reason field and at the
// menu with the caller on standard input and no console, and in the chat, answered on the door's
// own terminal with the caller on a socket. For each: its wake-ups a second (voluntary context
// switches, /proc/PID/status) and its share of one core (time on a CPU, /proc/PID/schedstat),
// over ten seconds. Then how long the door takes to end after a signal in each of its waits.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "e2e/door_process.h"
#include "e2e/proc_figures.h"
#include "e2e/sample_dialogue.h"
#include "figures.h"

namespace veluna::e2e {
namespace {

constexpr int kMeasureMs = 10000;

enum class Wait { kReason, kMenu, kChat };

// Starts the door and brings it to the wait; false when it does not get there.
bool Reach(Wait wait, const SampleBbs& bbs, std::unique_ptr<DoorProcess>& door) {
  DoorStart start;
  start.sysop_terminal = wait == Wait::kChat;
  const std::string line = start.sysop_terminal ? "listen:127.0.0.1:" + std::to_string(FreePort()) : "stdio";
  door = std::make_unique<DoorProcess>(bbs, line, std::map<std::string, std::string>{}, std::vector<std::string>{}, start);
  if (!door->WaitFor(kReasonScreen)) return false;
  if (wait == Wait::kReason) return true;
  door->Send("Measuring\r");
  if (wait == Wait::kMenu) return door->WaitFor(kMenuShown);
  if (!door->WaitFor(kPagingScreen)) return false;
  door->TypeOnConsole("C");
  return door->WaitFor("CTRL-W");
}

// The menu comes after a page of a second; the other waits come during a page that outlasts them.
void SetPageLengthFor(SampleBbs& bbs, Wait wait) {
  ConfigRecord config = bbs.Config();
  config.SetPageLength(wait == Wait::kMenu ? 1 : 255);
  bbs.SetConfig(config);
}

void MeasureWaiting(benchmark::State& state, Wait wait) {
  SampleBbs bbs(RemoteCaller());
  SetPageLengthFor(bbs, wait);
  for (auto _ : state) {
    std::unique_ptr<DoorProcess> door;
    if (!Reach(wait, bbs, door)) {
      state.SkipWithError("the door did not get to its wait");
      break;
    }
    door->Pump(1000);  // what the start drew has settled
    const pid_t pid = door->Pid();
    const long switches = VoluntarySwitches(pid);
    const long long on_cpu = OnCpuNs(pid);
    const auto start = std::chrono::steady_clock::now();
    door->Pump(kMeasureMs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["wakeups_per_s"] = static_cast<double>(VoluntarySwitches(pid) - switches) / seconds;
    state.counters["cpu_percent"] = 100.0 * static_cast<double>(OnCpuNs(pid) - on_cpu) / 1e9 / seconds;
  }
}

void BM_WaitingAtTheReason(benchmark::State& state) { MeasureWaiting(state, Wait::kReason); }
void BM_WaitingAtTheMenu(benchmark::State& state) { MeasureWaiting(state, Wait::kMenu); }
void BM_WaitingInTheChat(benchmark::State& state) { MeasureWaiting(state, Wait::kChat); }
BENCHMARK(BM_WaitingAtTheReason)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WaitingAtTheMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WaitingInTheChat)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// From a SIGTERM to the door's end, in each of the waits above.
void MeasureEnd(benchmark::State& state, Wait wait) {
  SampleBbs bbs(RemoteCaller());
  SetPageLengthFor(bbs, wait);
  for (auto _ : state) {
    std::unique_ptr<DoorProcess> door;
    if (!Reach(wait, bbs, door)) {
      state.SkipWithError("the door did not get to its wait");
      break;
    }
    door->Pump(500);
    const auto start = std::chrono::steady_clock::now();
    door->Signal(SIGTERM);
    if (door->Wait() != 255) state.SkipWithError("the door did not end as a break");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_EndOnSigtermAtTheReason(benchmark::State& state) { MeasureEnd(state, Wait::kReason); }
void BM_EndOnSigtermAtTheMenu(benchmark::State& state) { MeasureEnd(state, Wait::kMenu); }
void BM_EndOnSigtermInTheChat(benchmark::State& state) { MeasureEnd(state, Wait::kChat); }
BENCHMARK(BM_EndOnSigtermAtTheReason)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndOnSigtermAtTheMenu)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndOnSigtermInTheChat)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veluna::e2e

int main(int argc, char** argv) {
  using veluna::bench::kTime;
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_WaitingAtTheReason", "wakeups_per_s", 1, "waiting at the reason field, stdio: wake-ups", "/s", "<= 2"},
       {"BM_WaitingAtTheReason", "cpu_percent", 1, "waiting at the reason field, stdio: CPU", "% of a core", "< 0.1"},
       {"BM_WaitingAtTheMenu", "wakeups_per_s", 1, "waiting at the menu, stdio: wake-ups", "/s", "<= 2"},
       {"BM_WaitingAtTheMenu", "cpu_percent", 1, "waiting at the menu, stdio: CPU", "% of a core", "< 0.1"},
       {"BM_WaitingInTheChat", "wakeups_per_s", 1, "waiting in the chat: wake-ups", "/s", "<= 2"},
       {"BM_WaitingInTheChat", "cpu_percent", 1, "waiting in the chat: CPU", "% of a core", "< 0.1"},
       {"BM_EndOnSigtermAtTheReason", kTime, 1e3, "SIGTERM to the end, at the reason field (median of 5)", "ms", ""},
       {"BM_EndOnSigtermAtTheMenu", kTime, 1e3, "SIGTERM to the end, at the menu (median of 5)", "ms", ""},
       {"BM_EndOnSigtermInTheChat", kTime, 1e3, "SIGTERM to the end, in the chat (median of 5)", "ms", ""}});
}
