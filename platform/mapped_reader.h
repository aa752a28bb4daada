// Reads a regular file front to back in chunks of bounded size, each mapped into memory where the
// system allows it and read into a buffer where it does not, so that a scan of a large file costs
// little more than the pages it looks at and its memory does not grow with the file. The file is
// read as it was when reading began: bytes added later are not read, and a file that becomes
// shorter gives an error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/input_file.h"
#include "platform/status.h"

namespace velomire {

class MappedReader {
 public:
  enum class Way {
    kMapped,  // map each chunk; a file that cannot be mapped is read instead
    kRead,    // read each chunk into a buffer
  };

  // Reads the first `size` bytes of `file`, just opened (`size` as the open saw it, at most), in
  // chunks of `chunk_bytes`. The file
  // stays open, and is read by nothing else, while this reader lives.
  MappedReader(InputFile& file, std::uint64_t size, size_t chunk_bytes, Way way = Way::kMapped);
  ~MappedReader();
  MappedReader(const MappedReader&) = delete;
  MappedReader& operator=(const MappedReader&) = delete;

  // Sets `chunk` to the next `chunk_bytes` of the file (fewer only for the last chunk), valid
  // until the next call; empty after the last. Fails, at the latest on the call after the last
  // chunk, when the file was cut shorter than `size` bytes or could not be read.
  Status Next(std::string_view& chunk);

 private:
  Status Release();
  Status Map(size_t length, std::string_view& chunk);
  Status Read(size_t length, std::string_view& chunk);
  Status Shrunk() const;

  InputFile& file_;
  const std::uint64_t size_;
  const size_t chunk_bytes_;
  Way way_;
  std::uint64_t offset_ = 0;
  std::vector<char> buffer_;
  // The mapping of the current chunk, page-aligned: `mapped_` up to `mapped_ + mapped_length_`.
  char* mapped_ = nullptr;
  size_t mapped_length_ = 0;
  bool mapping_opened_ = false;
  void* mapping_object_ = nullptr;  // on Windows, the file mapping the chunks are views of
};

}  // namespace velomire
