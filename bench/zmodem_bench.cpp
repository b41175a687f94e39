// Receiving a 64 MiB random file from lrzsz's sz over a socketpair: ZmodemReceive in this process
// against lrzsz's own rz receiving the same file the same way, in the same run. Counters: the
// rate in MB/s of wall time and the receiver's CPU seconds (user + system).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>

#include "figures.h"
#include "rig/temp_dir.h"
#include "zmodem/sz_peer.h"
#include "zmodem/zmodem_receive.h"

namespace veluna::zmodem_test {
namespace {

constexpr size_t kFileBytes = 64 * 1024 * 1024;

// The file sz sends, made once for every benchmark of the run.
class SentFile {
 public:
  SentFile() {
    fs::create_directory(outbox());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any sz can open it.
    std::ofstream(outbox() / "RANDOM.BIN", std::ios::binary) << RandomBytes(kFileBytes, 64);
  }
  fs::path outbox() const { return root_.Path() / "outbox"; }
  // A fresh, empty directory for one receiving run.
  fs::path FreshTarget() const {
    // Emptying the directory removes the last run's RANDOM.BIN, which would otherwise satisfy the
    // size check of a run that wrote nothing. It also empties the path an earlier call returned,
    // so only one target is usable at a time.
    fs::path target = root_.Path() / "target";
    fs::remove_all(target);
    fs::create_directory(target);
    return target;
  }
  fs::path log() const { return root_.Path() / "peer.log"; }

 private:
  TempDir root_{"zmodem-bench"};
};

const SentFile& File() {
  // Built on the first call, so a run whose filter leaves out both benchmarks never writes the 64
  // MiB.
  static SentFile file;
  return file;
}

// User plus system time of this process since it began, over all its threads; callers subtract two
// readings. RUSAGE_SELF leaves out child processes, so sz's work is not charged to the receiver.
double OwnCpuSeconds() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return SzPeer::Seconds(usage.ru_utime) + SzPeer::Seconds(usage.ru_stime);
}

void Report(benchmark::State& state, double wall, double cpu) {
  state.SetIterationTime(wall);
  // Megabytes here are decimal: 67108864 bytes in 0.5 s give 134.2 MB/s.
  state.counters["MB_per_s"] = kFileBytes / 1e6 / wall;
  state.counters["cpu_s"] = cpu;
}

void BM_ZmodemReceiveFromSz(benchmark::State& state) {
  const SentFile& file = File();
  for (auto _ : state) {
    fs::path target = file.FreshTarget();
    SzPeer sz("sz", {"RANDOM.BIN"}, file.outbox(), file.log());
    auto d = DoorOnDescriptor(sz.LineDescriptor(), MakeNullDisplay());
    // Both readings start after sz is launched and the door is built, so the figures cover the
    // ZmodemReceive call alone.
    const double cpu_before = OwnCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    bool received = ZmodemReceive(*d, target.string());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = OwnCpuSeconds() - cpu_before;
    // The size comes last because fs::file_size throws when the file is missing; it is asked only
    // once both ends report success. The contents are not compared.
    if (!received || sz.Wait() != 0 || fs::file_size(target / "RANDOM.BIN") != kFileBytes) {
      state.SkipWithError("the file did not arrive whole");
      break;
    }
    Report(state, wall.count(), cpu);
  }
}
BENCHMARK(BM_ZmodemReceiveFromSz)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_LrzszRzReceiveFromSz(benchmark::State& state) {
  const SentFile& file = File();
  for (auto _ : state) {
    fs::path target = file.FreshTarget();
    const auto start = std::chrono::steady_clock::now();
    SzPeer sz("sz", {"RANDOM.BIN"}, file.outbox(), file.log());
    // rz takes the descriptor of sz's line, so the two programs talk directly. Its log becomes
    // peer.rz, apart from sz's peer.log.
    SzPeer rz("rz", {"-y"}, target, fs::path(file.log()).replace_extension(".rz"), sz.LineDescriptor());
    int rz_exit = rz.Wait();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (rz_exit != 0 || sz.Wait() != 0 || fs::file_size(target / "RANDOM.BIN") != kFileBytes) {
      state.SkipWithError("the file did not arrive whole");
      break;
    }
    // The receiver is a child process here, so its CPU time comes from rz and not from
    // OwnCpuSeconds.
    Report(state, wall.count(), rz.CpuSeconds());
  }
}
BENCHMARK(BM_LrzszRzReceiveFromSz)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veluna::zmodem_test

int main(int argc, char** argv) {
  // A benchmark's row and its peer's must carry the same figure name to be paired, hence one
  // constant for both.
  constexpr const char* kRate = "Zmodem receive of 64 MiB from sz: rate";
  // The CPU target is relative: if rz uses 0.4 s, the door's receiver may use at most 0.2 s.
  constexpr const char* kCpu = "Zmodem receive of 64 MiB from sz: CPU";
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_ZmodemReceiveFromSz", "MB_per_s", 1, kRate, "MB/s", ">= peer"},
       {"BM_LrzszRzReceiveFromSz", "MB_per_s", 1, kRate, "MB/s", ">= peer", true},
       {"BM_ZmodemReceiveFromSz", "cpu_s", 1, kCpu, "s", "<= 0.5 x peer"},
       {"BM_LrzszRzReceiveFromSz", "cpu_s", 1, kCpu, "s", "<= 0.5 x peer", true}});
}
