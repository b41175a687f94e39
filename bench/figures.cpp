// Runs a bench program's benchmarks and prints the rows of its figures.
#include "figures.h"

#include <cstdio>
#include <iostream>
#include <vector>

namespace veluna::bench {

namespace {

using Run = benchmark::BenchmarkReporter::Run;

double Seconds(const Run& run) {
  const double per_second = benchmark::GetTimeUnitMultiplier(run.time_unit);
  return run.GetAdjustedRealTime() / per_second;
}

// The run that stands for its benchmark: the median of its repetitions, or its only run.
bool StandsForItsBenchmark(const Run& run) {
  if (run.error_occurred) return false;
  if (run.run_type == Run::RT_Aggregate) return run.aggregate_name == "median";
  return run.repetitions <= 1;
}

std::string BenchmarkOf(const Run& run) {
  return run.run_name.args.empty() ? run.run_name.function_name
                                   : run.run_name.function_name + "/" + run.run_name.args;
}

// The report as the benchmark library prints it, on standard error; the figures on standard output.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  explicit FigureReporter(std::vector<Figure> figures)
      : benchmark::ConsoleReporter(OO_None), figures_(std::move(figures)) {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!StandsForItsBenchmark(run)) continue;
      for (const Figure& f : figures_) {
        if (f.benchmark == BenchmarkOf(run)) PrintRow(f, run);
      }
    }
  }

 private:
  static void PrintRow(const Figure& f, const Run& run) {
    double measure;
    if (f.measure == kTime) {
      measure = Seconds(run);
    } else if (auto counter = run.counters.find(f.measure); counter != run.counters.end()) {
      measure = counter->second.value;
    } else {
      return;
    }
    char value[32];
    std::snprintf(value, sizeof value, "%.6g", measure * f.scale);
    std::cout << f.figure << '\t' << (f.peer ? "" : value) << '\t' << f.unit << '\t' << f.target << '\t'
              << (f.peer ? value : "") << std::endl;
  }

  std::vector<Figure> figures_;
};

}  // namespace

int RunWithFigures(int argc, char** argv, std::initializer_list<Figure> figures) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter(figures);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace veluna::bench
