// Throughput of the CRCs the Zmodem receiver runs over every received byte: the single steps and
// the block forms over a whole buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "figures.h"
#include "support/crc.h"

namespace {

constexpr size_t kBufferBytes = 1 << 20;

std::vector<uint8_t> TestData() {
  std::vector<uint8_t> data(kBufferBytes);
  uint32_t x = 12345;
  for (auto& byte : data) {
    x = x * 1103515245 + 12345;
    byte = static_cast<uint8_t>(x >> 16);
  }
  return data;
}

// One CRC step over every byte of the buffer, as the receiver runs it.
template <typename Crc, Crc (*Step)(Crc, uint8_t), Crc kStart>
void BM_CrcStep(benchmark::State& state) {
  const std::vector<uint8_t> data = TestData();
  for (auto _ : state) {
    Crc crc = kStart;
    for (uint8_t byte : data) crc = Step(crc, byte);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_CrcStep<uint32_t, veluna::Crc32Step, 0xFFFFFFFF>)->Name("BM_Crc32Step");
BENCHMARK(BM_CrcStep<uint16_t, veluna::Crc16Step, 0>)->Name("BM_Crc16Step");

// One block call over the whole buffer, as the receiver checks a data subpacket.
template <typename Crc, Crc (*Block)(Crc, const uint8_t*, size_t), Crc kStart>
void BM_CrcBlock(benchmark::State& state) {
  const std::vector<uint8_t> data = TestData();
  for (auto _ : state) benchmark::DoNotOptimize(Block(kStart, data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_CrcBlock<uint32_t, veluna::Crc32Block, 0xFFFFFFFF>)->Name("BM_Crc32Block");
BENCHMARK(BM_CrcBlock<uint16_t, veluna::Crc16Block, 0>)->Name("BM_Crc16Block");

}  // namespace

int main(int argc, char** argv) {
  return veluna::bench::RunWithFigures(
      argc, argv,
      {{"BM_Crc32Step", "bytes_per_second", 1e-6, "CRC-32 a byte at a time over 1 MiB", "MB/s", ""},
       {"BM_Crc16Step", "bytes_per_second", 1e-6, "CRC-16 a byte at a time over 1 MiB", "MB/s", ""},
       {"BM_Crc32Block", "bytes_per_second", 1e-6, "CRC-32 of a 1 MiB block", "MB/s", ""},
       {"BM_Crc16Block", "bytes_per_second", 1e-6, "CRC-16 of a 1 MiB block", "MB/s", ""}});
}
