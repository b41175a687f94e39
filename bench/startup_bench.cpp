// The real veluna binary against a sample BBS: how soon the caller sees the first byte after the
// door is started, beside the same for echo, which writes at once (what starting any program
// takes on this machine at this moment); and the peak resident memory of one whole page dialogue.
#include <benchmark/benchmark.h>

#include <chrono>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"
#include "figures.h"

namespace veluna::e2e {
namespace {

// Start to first byte; the caller then leaves with Esc in the reason.
void BM_TimeToFirstByte(benchmark::State& state) {
  SampleBbs bbs(RemoteCaller());
  for (auto _ : state) {
    DoorProcess door(bbs, "stdio");
    if (!door.WaitFor(kReasonScreen)) {
      state.SkipWithError("the reason screen did not come");
      break;
    }
    std::chrono::duration<double> first = *door.TimeToFirstByte();
    door.Send("\x1b");
    door.Wait();
    state.SetIterationTime(first.count());
  }
}
BENCHMARK(BM_TimeToFirstByte)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The same start, with the same harness, of a program that writes its byte at once.
void BM_TimeToFirstByteOfEcho(benchmark::State& state) {
  SampleBbs bbs(RemoteCaller());
  DoorStart echo;
  echo.program = "/bin/echo";
  for (auto _ : state) {
    DoorProcess program(bbs, "stdio", {}, {"x"}, echo);
    if (!program.WaitFor("x")) {
      state.SkipWithError("echo wrote nothing");
      break;
    }
    std::chrono::duration<double> first = *program.TimeToFirstByte();
    program.Wait();
    state.SetIterationTime(first.count());
  }
}
BENCHMARK(BM_TimeToFirstByteOfEcho)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Reason, a page of one second with its tune and bar, the menu, quit.
void BM_PageDialoguePeakMemory(benchmark::State& state) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  for (auto _ : state) {
    DoorProcess door(bbs, "stdio", {{"VELUNA_SPEAKER", "wav:" + (bbs.dir / "page.wav").string()}});
    if (!door.WaitFor(kReasonScreen)) {
      state.SkipWithError("the reason screen did not come");
      break;
    }
    door.Send("Measuring\r");
    if (!door.WaitFor(kMenuShown)) {
      state.SkipWithError("the menu did not come");
      break;
    }
    door.Send("8\r");
    if (door.Wait() != 0) state.SkipWithError("the door did not end with 0");
    state.counters["peak_rss_kb"] = static_cast<double>(door.PeakRssKb());
  }
}
BENCHMARK(BM_PageDialoguePeakMemory)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veluna::e2e

int main(int argc, char** argv) {
  using veluna::bench::kTime;
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_TimeToFirstByte", kTime, 1e3, "exec to the caller's first byte, stdio (median of 20)", "ms", "<= 3"},
       {"BM_TimeToFirstByteOfEcho", kTime, 1e3, "exec to the caller's first byte, stdio (median of 20)", "ms", "<= 3",
        true},
       {"BM_PageDialoguePeakMemory", "peak_rss_kb", 1, "peak resident memory of a page dialogue", "kB", ""}});
}
