// The benchmarks' main: Google Benchmark's, and the kept set-up let go before exit
// rather than among the static destructors, after the game's own statics may be gone.
#include <benchmark/benchmark.h>

#include "bench/bench_kept.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  tesserae::bench::Drop();
  benchmark::Shutdown();
  return 0;
}
