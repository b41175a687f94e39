#pragma once
// The figures of `make bench`. Each bench program names the figures its benchmarks measure and
// runs them through RunWithFigures: the benchmarks' own report goes to standard error, and each
// figure to standard output as one row of five fields separated by tabs,
//
//   figure  value  unit  target  peer
//
// which scripts/bench-table gathers from every program into one table. A peer is the same figure
// measured on another implementation in the same run (lrzsz's rz beside the door's receiver); it
// comes as a row of its own, with the value empty and the peer filled.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>

namespace veluna::bench {

// The time of one iteration of a benchmark, in seconds; any other measure is one of its counters.
inline constexpr const char* kTime = "time";

struct Figure {
  std::string benchmark;  // its name as registered, with its arguments: "BM_OneWriter/area:1"
  std::string measure;    // kTime, or a counter of the benchmark
  double scale;           // the figure is the measure times this
  std::string figure;     // the row's name in the table
  std::string unit;
  // Empty for none; otherwise an operator (<, <=, >, >=) and a number, "peer", or a number,
  // "x" and "peer": "<= 3", ">= peer", "<= 0.5 x peer".
  std::string target;
  bool peer = false;  // the value is the peer of the figure of the same name
};

// A benchmark with repetitions gives its median; one without, its single run.
int RunWithFigures(int argc, char** argv, std::initializer_list<Figure> figures);

}  // namespace veluna::bench
