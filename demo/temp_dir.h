// A temporary directory that removes itself, and whole-file reads and writes: what the tests, the
// fuzz targets, the benchmarks and the fixture tools share for the files they lay out. Failures
// throw std::runtime_error naming the path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velomire::fixture {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` under this directory.
  std::string At(std::string_view relative) const;
  // Writes `bytes` to `relative`, creating the directories on its way; returns the full path.
  std::string Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // The names of the directory's entries (at `relative`), sorted.
  std::vector<std::string> List(std::string_view relative = "") const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
// Replaces the file at `path` with `bytes`; the directory must exist.
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace velomire::fixture
