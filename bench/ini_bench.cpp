// How reading the settings file grows with its size: a "Drives" section of N lines parsed and
// listed, and a key looked up at its end. Both are to grow linearly (Google Benchmark fits O(N)).
#include <benchmark/benchmark.h>

#include <string>

#include "settings/ini.h"

namespace {

std::string DrivesSection(int lines) {
  std::string file = "[UserInfo]\r\nFirstRun= 0\r\n[Drives]\r\n";
  for (int i = 0; i < lines; ++i) {
    // Keys all different, so that listing each once cannot stop early.
    file += "K" + std::to_string(i) + "=/srv/bbs/drive" + std::to_string(i) + "\r\n";
  }
  return file + "[Files Setup]\r\nHello=-1\r\n";
}

void ReadDrivesSection(benchmark::State& state) {
  const std::string file = DrivesSection(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const velomire::IniDocument document = velomire::IniDocument::Parse(file);
    benchmark::DoNotOptimize(document.Entries("Drives"));
    benchmark::DoNotOptimize(document.Get("Files Setup", "Hello", "-1"));
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(ReadDrivesSection)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
