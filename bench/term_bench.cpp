// Terminal I/O speed: a large ANSI display file through DisplayFile to the loopback line, and the
// processor time a door spends waiting for a key that does not come (real clock).
#include <benchmark/benchmark.h>
#include <time.h>

#include "figures.h"

#include "console/key_readers.h"
#include "term/display_file.h"
#include "term/key_wait.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;

// 1 MiB of ANSI art: colours, cursor positions, clears, box characters and colour codes.
std::string AnsiArt(size_t size) {
  std::string art;
  for (int i = 0; art.size() < size; ++i) {
    int row = i % 23 + 1;
    art += "\x1b[" + std::to_string(row) + ";1H\x1b[" + std::to_string(31 + i % 7) + ";4" + std::to_string(i % 8) +
           "m\xC9\xCD\xCD\xBB line " + std::to_string(i) + " @X1Fcolour@X07 \x1b[1mbright\x1b[0m" +
           std::string(20, '\xB1') + "\x1b[K";
    if (row == 23) art += "\x1b[2J";
  }
  art.resize(size);
  return art;
}

void BM_DisplayFileAnsi(benchmark::State& state) {
  TermRig rig(Emulation::kAnsi);
  const std::string art = AnsiArt(1 << 20);
  term_test::WriteFile(rig.t->system_dir / "ART.ANS", art);
  for (auto _ : state) {
    DisplayFile(rig.d, rig.d.session.system_dir + "ART");
    rig.ClearSent();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(art.size()));
}
BENCHMARK(BM_DisplayFileAnsi)->Repetitions(5)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Ten seconds of GetKey with its idle turns, as every wait for a key runs, with no key coming.
void BM_GetKeyIdleCpu(benchmark::State& state) {
  TermRig rig(Emulation::kAnsi);
  // The rig's services keep referring to its simulated clock, so it stays alive.
  std::unique_ptr<Clock> simulated = std::move(rig.d.host.clock);
  rig.d.host.clock = MakeRealClock();
  Line* line = rig.d.host.line.get();
  rig.d.host.clock->SetBeforeIdle([line] { line->Flush(); });
  const uint64_t seconds = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    double cpu_start = ProcessCpuSeconds();
    uint64_t start = rig.d.host.clock->MonotonicMs(), reads = 0;
    KeyEvent event;
    while (rig.d.host.clock->MonotonicMs() - start < seconds * 1000) {
      GetKey(rig.d, event);
      ++reads;
      if (event.Empty()) IdleTurn(rig.d);
    }
    double cpu = ProcessCpuSeconds() - cpu_start;
    double wall = static_cast<double>(rig.d.host.clock->MonotonicMs() - start) / 1000.0;
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["key_reads_per_second"] = static_cast<double>(reads) / wall;
  }
}
BENCHMARK(BM_GetKeyIdleCpu)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veluna

int main(int argc, char** argv) {
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_DisplayFileAnsi", "bytes_per_second", 1e-6, "1 MiB ANSI display file to the loopback line", "MB/s",
        ">= 100"},
       {"BM_GetKeyIdleCpu/10", "key_reads_per_second", 1, "GetKey with no key, real clock: wake-ups", "/s", "<= 2"},
       {"BM_GetKeyIdleCpu/10", "cpu_percent_of_one_core", 1, "GetKey with no key, real clock: CPU", "% of a core",
        "< 0.1"}});
}
