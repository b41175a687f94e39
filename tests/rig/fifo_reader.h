#pragma once
// A FIFO lets a test wait for a program it did not start itself (one started unwaited).
#include <filesystem>
#include <string>

namespace veluna {

// Makes the FIFO; false when it cannot be made.
bool MakeFifo(const std::filesystem::path& fifo);

// What a writer wrote into the FIFO, read until it closes it; empty when no writer comes within
// 30 s, so a program that never starts fails its test instead of hanging it.
std::string ReadFifoUntilClosed(const std::filesystem::path& fifo);

}  // namespace veluna
