// How fast the birthday scan goes through the user file against a plain sequential read of the
// same file (128 KiB reads, as cat does), at 1,000 / 32,767 / 200,000 / 1,000,000 records. Each
// iteration times the scan and then the plain read, so both see the same cache and machine; the
// "ratio" counter is the scan's time over the read's (goal: at most 0.5 from 32,767 records on).
// The scan runs both ways: mapped (what the program does) and by block reads (what it falls back
// to where a file cannot be mapped). Each file is in the page cache in one of two states, which
// mapping feels: as read from the disk (read ahead into large folios, the usual state of a user
// file at a nightly run) or as just written record by record (small pages).
// Run: build/<dir>/bench/scan_bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "demo/temp_dir.h"
#include "platform/input_file.h"
#include "screens/birthdays.h"

namespace velomire {
namespace {

constexpr Date kToday{1996, 6, 10};
constexpr int kWeek = 7;
constexpr size_t kPlainReadBytes = 128 * 1024;

// User files of each size in one temporary directory, made once and removed at exit.
class UserFiles {
 public:
  // The user file of `records` users, in the page cache as read from the disk or as written.
  const std::string& PathFor(std::int64_t records, bool read_from_disk) {
    std::string& path = paths_[{records, read_from_disk}];
    if (!path.empty()) return path;
    path = directory_.At("users" + std::to_string(records) + (read_from_disk ? "r" : "w") + ".dat");
    if (!fixture::WriteWeekApartUsers(path, static_cast<long>(records), kToday)) std::abort();
    if (read_from_disk) DropFromCache(path);
    return path;
  }

 private:
  // Written out and dropped from the page cache, so that the next read brings it back as a read
  // from the disk does.
  static void DropFromCache(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
      std::abort();
    }
    close(fd);
  }

  fixture::TempDir directory_;
  std::map<std::pair<std::int64_t, bool>, std::string> paths_;
};

UserFiles& Files() {
  static UserFiles files;
  return files;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double ScanOnce(const std::string& path, MappedReader::Way way) {
  const auto start = Clock::now();
  MatchList matches;
  if (!ScanUserFile(path, PathRules(), kToday, kWeek, matches, way).ok()) std::abort();
  benchmark::DoNotOptimize(matches.size());
  return SecondsSince(start);
}

double PlainReadOnce(const std::string& path) {
  const auto start = Clock::now();
  static std::vector<char> block(kPlainReadBytes);
  InputFile file;
  if (!file.Open(PathRules(), path).ok()) std::abort();
  size_t count = 0;
  while (file.Read(block.data(), block.size(), count).ok() && count == block.size()) {
  }
  benchmark::DoNotOptimize(block.data());
  return SecondsSince(start);
}

// Arguments: the number of records; 0 for the mapped scan or 1 for the scan by block reads; 1 for
// the file as read from the disk or 0 for the file as written.
void ScanAgainstPlainRead(benchmark::State& state) {
  const std::string& path = Files().PathFor(state.range(0), state.range(2) == 1);
  const auto way = state.range(1) == 0 ? MappedReader::Way::kMapped : MappedReader::Way::kRead;
  PlainReadOnce(path);  // the file in the page cache before the first timing
  double scan_seconds = 0;
  double read_seconds = 0;
  for (auto _ : state) {
    const double scan = ScanOnce(path, way);
    scan_seconds += scan;
    read_seconds += PlainReadOnce(path);
    state.SetIterationTime(scan);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) *
                          static_cast<std::int64_t>(kUserRecordSize));
  state.counters["plain_read_ms"] = 1000 * read_seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = scan_seconds / read_seconds;
  state.SetComplexityN(state.range(0));
}

// The sizes sweep also shows the time growing linearly with the records (the BigO line).
void Sizes(benchmark::internal::Benchmark* benchmark, std::int64_t way, std::int64_t cache) {
  for (const std::int64_t records : {1000, 32767, 200000, 1000000}) {
    benchmark->Args({records, way, cache});
  }
  benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void MappedRead(benchmark::internal::Benchmark* b) { Sizes(b, 0, 1); }
void MappedWritten(benchmark::internal::Benchmark* b) { Sizes(b, 0, 0); }
void BlocksRead(benchmark::internal::Benchmark* b) { Sizes(b, 1, 1); }
void BlocksWritten(benchmark::internal::Benchmark* b) { Sizes(b, 1, 0); }

BENCHMARK(ScanAgainstPlainRead)->Apply(MappedRead)->Name("Scan/mapped/read_from_disk");
BENCHMARK(ScanAgainstPlainRead)->Apply(MappedWritten)->Name("Scan/mapped/as_written");
BENCHMARK(ScanAgainstPlainRead)->Apply(BlocksRead)->Name("Scan/block_reads/read_from_disk");
BENCHMARK(ScanAgainstPlainRead)->Apply(BlocksWritten)->Name("Scan/block_reads/as_written");

}  // namespace
}  // namespace velomire

BENCHMARK_MAIN();
