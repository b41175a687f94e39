// Throughput of the per-byte CRC steps the Zmodem receiver runs over every received byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "message/crc.h"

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

void BM_Crc32Step(benchmark::State& state) {
  const std::vector<uint8_t> data = TestData();
  for (auto _ : state) {
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : data) crc = veluna::Crc32Step(crc, byte);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_Crc32Step);

void BM_Crc16Step(benchmark::State& state) {
  const std::vector<uint8_t> data = TestData();
  for (auto _ : state) {
    uint16_t crc = 0;
    for (uint8_t byte : data) crc = veluna::Crc16Step(crc, byte);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
}
BENCHMARK(BM_Crc16Step);

}  // namespace
