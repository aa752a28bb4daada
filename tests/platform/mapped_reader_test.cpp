// MappedReader on real files, mapped and read: every byte once in order whatever the sizes of the
// file and the chunks, a file that grows read as it was, and a file cut shorter by another
// process, between chunks or while a chunk is mapped, reported as an error and never a crash.
#include "platform/mapped_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;
using Way = MappedReader::Way;

constexpr Way kWays[] = {Way::kMapped, Way::kRead};

const char* Name(Way way) { return way == Way::kMapped ? "mapped" : "read"; }

// Bytes that differ from one position to the next, so that a chunk out of place shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Everything the reader hands out, or "failed: reason".
std::string ReadAll(InputFile& file, std::uint64_t size, size_t chunk_bytes, Way way) {
  MappedReader reader(file, size, chunk_bytes, way);
  std::string all;
  for (;;) {
    std::string_view chunk;
    if (Status status = reader.Next(chunk); !status.ok()) return "failed: " + status.reason();
    if (chunk.empty()) return all;
    if (chunk.size() > chunk_bytes) return "failed: chunk too large";
    all += chunk;
  }
}

TEST(MappedReaderTest, HandsOutEveryByteOnceInOrder) {
  const struct {
    size_t file;
    size_t chunk;
  } cases[] = {{0, 4096},          {1, 4096},      {4095, 4096},      {4096, 4096},
               {4097, 4096},       {100000, 1375}, {3 * 1375, 1375},  {300000, 762 * 1375},
               {65536 * 3, 65536}, {70000, 65537}, {1 << 20, 1 << 20}};
  TempDir dir;
  for (const auto& c : cases) {
    const std::string bytes = Pattern(c.file);
    const std::string path = dir.Write("file", bytes);
    for (const Way way : kWays) {
      InputFile file;
      ASSERT_TRUE(file.Open(PathRules(), path).ok());
      EXPECT_TRUE(ReadAll(file, c.file, c.chunk, way) == bytes)
          << Name(way) << " file " << c.file << " chunk " << c.chunk;
    }
  }
}

TEST(MappedReaderTest, FileThatGrowsIsReadAsItWas) {
  TempDir dir;
  const std::string bytes = Pattern(50000);
  const std::string path = dir.Write("file", bytes);
  for (const Way way : kWays) {
    test::WriteFile(path, bytes);
    InputFile file;
    ASSERT_TRUE(file.Open(PathRules(), path).ok());
    MappedReader reader(file, bytes.size(), 8192, way);
    std::string_view chunk;
    ASSERT_TRUE(reader.Next(chunk).ok());
    std::string all(chunk);
    std::ofstream(path, std::ios::binary | std::ios::app) << Pattern(30000);
    while (reader.Next(chunk).ok() && !chunk.empty()) all += chunk;
    EXPECT_TRUE(all == bytes) << Name(way);
  }
}

#ifndef _WIN32  // Windows refuses to cut a file shorter while it is mapped
// Another process cuts the file to `size` bytes; true when it did.
bool CutShort(const std::string& path, off_t size) {
  return test::InChild([&] { return truncate(path.c_str(), size) == 0 ? 0 : 1; }) == 0;
}

TEST(MappedReaderTest, FileCutShorterBetweenChunksFails) {
  TempDir dir;
  const std::string bytes = Pattern(50000);
  const std::string path = dir.At("file");
  for (const Way way : kWays) {
    test::WriteFile(path, bytes);
    InputFile file;
    ASSERT_TRUE(file.Open(PathRules(), path).ok());
    MappedReader reader(file, bytes.size(), 8192, way);
    std::string_view chunk;
    ASSERT_TRUE(reader.Next(chunk).ok());
    ASSERT_TRUE(CutShort(path, 20000));
    Status status;
    while ((status = reader.Next(chunk)).ok() && !chunk.empty()) {
    }
    EXPECT_EQ(status.reason(), "The file became shorter while it was read") << Name(way);
    EXPECT_EQ(status.path(), path);
  }
}

// The pages past the new end are gone from under the mapping: touching them raises SIGBUS, which
// must not end the process. The reading runs in a child, whose death would show as -1.
TEST(MappedReaderTest, ChunkCutShortWhileMappedFailsInsteadOfCrashing) {
  TempDir dir;
  const std::string path = dir.Write("file", Pattern(5 * 65536));
  const int result = test::InChild([&] {
    alarm(10);
    InputFile file;
    if (!file.Open(PathRules(), path).ok()) return 2;
    MappedReader reader(file, 5 * 65536, 3 * 65536 + 100, Way::kMapped);
    std::string_view chunk;
    if (!reader.Next(chunk).ok() || !reader.Next(chunk).ok()) return 3;
    if (!CutShort(path, 3 * 65536 + 5000)) return 4;
    unsigned sum = 0;
    for (const char c : chunk) sum += static_cast<unsigned char>(c);
    volatile unsigned kept = sum;
    (void)kept;
    const Status status = reader.Next(chunk);
    return status.reason() == "The file became shorter while it was read" ? 0 : 5;
  });
  EXPECT_EQ(result, 0);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELOMIRE_ADDRESS_SANITIZER
#endif
#endif

// A fault outside the reader's chunk is not the reader's to take: it ends the process by SIGBUS
// as it would without the reader.
TEST(MappedReaderTest, OtherBusErrorsStillEndTheProcess) {
#ifdef VELOMIRE_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer takes the bus error itself and reports it";
#endif
  TempDir dir;
  const std::string path = dir.Write("file", Pattern(3 * 65536));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    InputFile file;
    if (!file.Open(PathRules(), path).ok()) _exit(2);
    MappedReader reader(file, 3 * 65536, 65536, Way::kMapped);
    std::string_view chunk;
    if (!reader.Next(chunk).ok()) _exit(3);
    void* other = mmap(nullptr, 2 * 65536, PROT_READ, MAP_SHARED, file.descriptor(), 65536);
    if (other == MAP_FAILED || !CutShort(path, 65536)) _exit(4);
    volatile char touched = static_cast<const char*>(other)[100];
    (void)touched;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << status;
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
