/*
 * Creates a uniquely named directory under the system's temporary directory, lays files out in it
 * and deletes the tree on destruction. The constructor sets path_, the only state, and At turns
 * relative names into full paths for the other methods. Construction, reads and writes report
 * failure by throwing; the destructor ignores errors.
 */
#include "demo/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#else
#include <random>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velomire::fixture {
namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no mkdtemp: a random name that nobody has created yet.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("velomire-" + std::to_string(random()));
    // False means the name already exists, so another is tried; other errors throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}
#else
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "velomire-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so the pattern then holds the created directory's name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  std::error_code error;
  // Tests may leave read-only directories behind; make them writable so they can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Runs before the increment, which is what opens this directory to descend into it.
    if (it->is_directory(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  // The walk yields only entries below path_, not path_ itself.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::string TempDir::At(std::string_view relative) const {
  // An empty name gives path_ without a trailing slash.
  return relative.empty() ? path_ : path_ + "/" + std::string(relative);
}

std::string TempDir::Write(std::string_view relative, std::string_view bytes) const {
  std::string full = At(relative);
  fs::create_directories(fs::path(full).parent_path());
  WriteFile(full, bytes);
  return full;
}

std::string TempDir::Read(std::string_view relative) const { return ReadFile(At(relative)); }

bool TempDir::Exists(std::string_view relative) const { return fs::exists(At(relative)); }

std::vector<std::string> TempDir::List(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(At(relative))) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes`, but str() still returns an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here exposes errors the destructor's close would swallow; a failed open is caught
  // too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace velomire::fixture
