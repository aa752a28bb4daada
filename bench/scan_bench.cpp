// How fast the birthday scan reads the user file against a plain sequential read of the same
// file in the same block size. Run: build/<dir>/bench/scan_bench; the "ratio" counter of
// ScanAndCollect/32767 is its time over that of PlainRead (goal: within 1.3).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "platform/input_file.h"
#include "screens/birthdays.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

constexpr Date kToday{1996, 6, 10};
constexpr int kWeek = 7;
constexpr size_t kBlockBytes = 512 * kUserRecordSize;
constexpr std::int64_t kFullFile = 32767;

// User files of each size in one temporary directory, made once and removed at exit. About one
// user in 52 has a birthday in the week from kToday.
class UserFiles {
 public:
  UserFiles() {
    std::string pattern = (fs::temp_directory_path() / "velomire-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
  }
  ~UserFiles() {
    std::error_code error;
    fs::remove_all(directory_, error);
  }

  const std::string& PathFor(std::int64_t records) {
    std::string& path = paths_[records];
    if (!path.empty()) return path;
    path = (directory_ / ("users" + std::to_string(records) + ".dat")).string();
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t record = 0; record < records; ++record) {
      // Spread the birthdays over the 364 days of 52 weeks starting from kToday.
      const Date birthday = AddDays(kToday, static_cast<int>(record * 7 % 364));
      char date[16];
      std::snprintf(date, sizeof date, "%02d-%02d-70", birthday.month, birthday.day);
      out << fixture::UserRecord("USER " + std::to_string(record), date);
    }
    return path;
  }

 private:
  fs::path directory_;
  std::map<std::int64_t, std::string> paths_;
};

UserFiles& Files() {
  static UserFiles files;
  return files;
}

double ScanAndCollectOnce(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  MatchList matches;
  if (!ScanUserFile(path, PathRules(), kToday, kWeek, matches).ok()) std::abort();
  benchmark::DoNotOptimize(matches.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PlainReadOnce(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  static std::vector<char> block(kBlockBytes);
  InputFile file;
  if (!file.Open(PathRules(), path).ok()) std::abort();
  size_t count = 0;
  while (file.Read(block.data(), block.size(), count).ok() && count == block.size()) {
  }
  benchmark::DoNotOptimize(block.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ScanAndCollect(benchmark::State& state) {
  const std::string& path = Files().PathFor(state.range(0));
  double scan_seconds = 0;
  double read_seconds = 0;
  for (auto _ : state) {
    scan_seconds += ScanAndCollectOnce(path);
    // The plain read of the same file, timed alternately so both see the same cache state.
    state.PauseTiming();
    read_seconds += PlainReadOnce(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) *
                          static_cast<std::int64_t>(kUserRecordSize));
  state.counters["ratio"] = scan_seconds / read_seconds;
  state.SetComplexityN(state.range(0));
}
// The sizes sweep shows the time growing linearly with the number of records (the BigO line).
BENCHMARK(ScanAndCollect)
    ->Arg(1000)
    ->Arg(kFullFile)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void PlainRead(benchmark::State& state) {
  const std::string& path = Files().PathFor(state.range(0));
  for (auto _ : state) PlainReadOnce(path);
  state.SetBytesProcessed(state.iterations() * state.range(0) *
                          static_cast<std::int64_t>(kUserRecordSize));
}
BENCHMARK(PlainRead)->Arg(kFullFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velomire

BENCHMARK_MAIN();
