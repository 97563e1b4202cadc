// The entry point of every benchmark program. This machine is noisy, so by default each benchmark
// runs in nine short repetitions interleaved at random with those of the others, and only the
// aggregates are reported: compare medians. Options given on the command line come after these
// and win (--benchmark_repetitions=1 for a quick look).
#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char repetitions[] = "--benchmark_repetitions=9";
  char minTime[] = "--benchmark_min_time=0.1";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.end(), {interleave, repetitions, minTime, aggregates});
  args.insert(args.end(), argv + 1, argv + argc);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
