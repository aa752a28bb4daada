// What the fuzz targets share: cutting one input into the parts a target needs, and the check
// that stops the run with a message when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velomire::fuzz {

// Reads an input front to back; once it runs out, every further part is empty or zero.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // A part of up to 255 bytes: one byte giving its length, then the bytes.
  std::string_view Part() { return Take(Byte()); }

  std::string_view Take(size_t size) {
    const std::string_view part = rest_.substr(0, size);
    rest_.remove_prefix(part.size());
    return part;
  }

  std::string_view Rest() { return Take(rest_.size()); }

 private:
  std::string_view rest_;
};

// Ends the run with `what` when `ok` is false; libFuzzer keeps the input as a finding.
inline void Require(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// Bytes made readable for a failure message.
inline std::string Shown(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace velomire::fuzz
