// Messages saved per second into the sample BBS's Hudson and JAM bases: one writer in this
// process, and eight writer processes at once contending for the base's lock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "figures.h"
#include "message/area_base.h"
#include "message/writer_processes.h"
#include "rig/test_door.h"

namespace veluna {
namespace {

constexpr uint16_t kHudson = 1, kJam = 2;

std::string BinDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

AreaBaseRequest Request(const TestDoor& t, uint16_t area) {
  AreaBaseRequest request;
  request.system_path = t.sample->ra;
  request.hudson_path = t.sample->msgbase_dir.string() + "/";
  request.area_number = area;
  request.by_area_num = true;
  request.program_id = "BrAxO!VELUNA v1.0";
  return request;
}

// Open, write three lines, save, close: the whole of one message.
void BM_OneWriter(benchmark::State& state) {
  auto t = MakeSampleTestDoor();
  Door& d = t->door;
  const uint16_t area = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) {
    AreaBaseRequest request = Request(*t, area);
    std::unique_ptr<MessageBase> base = OpenAreaBase(d, request);
    base->NewMessage(d);
    base->SetFrom("Ilse Marwick");
    base->SetTo("Rowan Ashgrove");
    base->SetSubject("Tide tables");
    for (int i = 0; i < 3; ++i) AddLine(*base, "The chart for March is missing; could you look?");
    if (base->Save(d) != 0) state.SkipWithError("save failed");
    base->Unlock(d);
    base->Close();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneWriter)->Arg(kHudson)->Arg(kJam)->ArgName("area")->Unit(benchmark::kMicrosecond);

// Messages in the area's base, by the length of its index.
uintmax_t Saved(const TestDoor& t, uint16_t area) {
  if (area == kJam) return std::filesystem::file_size(std::filesystem::path(t.sample->jam_base).concat(".JDX")) / 8;
  return std::filesystem::file_size(t.sample->msgbase_dir / "MSGIDX.BBS") / 3;
}

// Eight processes of 50 messages each into one base, each typing its message for the given
// milliseconds (0: back to back). A node that finds the base locked retries every half second
// and gives up after twenty tries, so under heavy contention some writers fail: counted, and
// only the messages saved are counted as items.
void BM_EightWriters(benchmark::State& state) {
  constexpr int kWriters = 8, kEach = 50;
  const uint16_t area = static_cast<uint16_t>(state.range(0));
  const int typing_ms = static_cast<int>(state.range(1));
  uintmax_t saved = 0;
  int failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t = MakeSampleTestDoor();
    ChildProcesses children;
    state.ResumeTiming();
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w)
      pids.push_back(children.Start(WriterArgs(BinDir(), t->sample->ra, t->sample->msgbase_dir.string() + "/",
                                               std::to_string(area), w, kEach, 0, typing_ms)));
    for (pid_t pid : pids) {
      int status = children.Wait(pid);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    state.PauseTiming();
    saved += Saved(*t, area);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(saved));
  state.counters["failed_writers"] = failed;
}
BENCHMARK(BM_EightWriters)->ArgsProduct({{kHudson, kJam}, {0, 5}})->ArgNames({"area", "typing_ms"})
    ->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veluna

int main(int argc, char** argv) {
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_OneWriter/area:1", "items_per_second", 1, "messages saved, one writer, Hudson", "/s", ""},
       {"BM_OneWriter/area:2", "items_per_second", 1, "messages saved, one writer, JAM", "/s", ""},
       {"BM_EightWriters/area:1/typing_ms:0", "items_per_second", 1, "messages saved, eight writers, Hudson", "/s",
        ""},
       {"BM_EightWriters/area:2/typing_ms:0", "items_per_second", 1, "messages saved, eight writers, JAM", "/s", ""},
       {"BM_EightWriters/area:1/typing_ms:5", "items_per_second", 1,
        "messages saved, eight writers typing 5 ms, Hudson", "/s", ""},
       {"BM_EightWriters/area:2/typing_ms:5", "items_per_second", 1, "messages saved, eight writers typing 5 ms, JAM",
        "/s", ""}});
}
