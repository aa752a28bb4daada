// Another account's window library: loaded at all, it leaves a line in the file that
// VELOMIRE_PLANTED_MARKER names, saying as whom it ran.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

__attribute__((constructor)) void SayLoaded() {
  const char* marker = std::getenv("VELOMIRE_PLANTED_MARKER");
  if (marker == nullptr) return;
  const int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string line = "loaded as user " + std::to_string(geteuid()) + "\n";
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

}  // namespace
