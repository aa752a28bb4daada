#include "platform/mapped_reader.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#endif

namespace velomire {
namespace {

#ifdef _WIN32

// Views of a mapping start at multiples of the allocation granularity (64 KiB).
size_t MappingGranularity() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwAllocationGranularity;
}

// False when the file cannot be mapped (a file system without mappings, a file already shorter
// than `size`).
bool OpenMapping(int descriptor, std::uint64_t size, void*& mapping) {
  // The C runtime gives the descriptor's handle as an integer.
  const auto file = reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      _get_osfhandle(descriptor));
  mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, static_cast<DWORD>(size >> 32),
                               static_cast<DWORD>(size), nullptr);
  return mapping != nullptr;
}

void CloseMappingObject(void* mapping) {
  if (mapping != nullptr) CloseHandle(mapping);
}

char* MapPages(void* mapping, int, std::uint64_t offset, size_t length) {
  void* pages = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                              static_cast<DWORD>(offset), length);
  if (pages == nullptr) errno = ENOMEM;  // address space exhausted, as near as errno says it
  return static_cast<char*>(pages);
}

void UnmapPages(char* pages, size_t) { UnmapViewOfFile(pages); }

// While a file mapping exists, Windows refuses to cut the file shorter, so the pages of a mapped
// chunk are never lost.
void GuardPages(char*, size_t) {}
bool UnguardPages() { return false; }

#else

size_t MappingGranularity() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// POSIX maps straight from the descriptor; a file that cannot be mapped shows at its first chunk.
bool OpenMapping(int, std::uint64_t, void*&) { return true; }
void CloseMappingObject(void*) {}

char* MapPages(void*, int descriptor, std::uint64_t offset, size_t length) {
  // Not populated up front (MAP_POPULATE): the page faults, each mapping a run of pages that are
  // in the cache, measured faster for a scan that touches every page once.
  void* pages =
      mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(offset));
  return pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
}

void UnmapPages(char* pages, size_t length) { munmap(pages, length); }

// A file cut shorter while it is mapped makes the first touch of a page past its new end raise
// SIGBUS. The handler maps zeros over the rest of the chunk being read and notes the fault, so
// the reading goes on and the reader reports the error at its next step. Only faults inside that
// chunk are taken; any other goes to the handler that was there before.
struct GuardedPages {
  char* begin = nullptr;
  char* end = nullptr;
  volatile std::sig_atomic_t faulted = 0;
};

// Per thread, since SIGBUS of a memory access goes to the thread that made it.
thread_local GuardedPages guarded;
struct sigaction previous_bus_action;
size_t page_size = 0;

void ForwardBusError(int signal_number, siginfo_t* info, void* context) {
  if ((previous_bus_action.sa_flags & SA_SIGINFO) != 0) {
    previous_bus_action.sa_sigaction(signal_number, info, context);
  } else if (previous_bus_action.sa_handler != SIG_DFL &&
             previous_bus_action.sa_handler != SIG_IGN) {
    previous_bus_action.sa_handler(signal_number);
  } else {
    // The access runs again on return and now ends the process, as it would have without us.
    signal(SIGBUS, SIG_DFL);
  }
}

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  char* address = static_cast<char*>(info->si_addr);
  GuardedPages& pages = guarded;
  if (address >= pages.begin && address < pages.end) {
    char* lost = address - reinterpret_cast<std::uintptr_t>(address) % page_size;
    const size_t length = static_cast<size_t>(pages.end - lost);
    // The zeros take the place of the lost pages inside the chunk's mapping and go with it when
    // the chunk is unmapped. An anonymous mapping has no file: -1 is its descriptor.
    // cppcheck-suppress invalidFunctionArg
    void* zeros = mmap(lost, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      pages.faulted = 1;
      // cppcheck-suppress memleak
      return;
    }
  }
  ForwardBusError(signal_number, info, context);
}

void InstallBusErrorHandler() {
  static const bool installed = [] {
    page_size = MappingGranularity();
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  (void)installed;
}

void GuardPages(char* pages, size_t length) {
  InstallBusErrorHandler();
  guarded.faulted = 0;
  guarded.begin = pages;
  guarded.end = pages + (length + page_size - 1) / page_size * page_size;
}

// Whether a page of the chunk was lost since GuardPages.
bool UnguardPages() {
  guarded.begin = guarded.end = nullptr;
  return guarded.faulted != 0;
}

#endif

}  // namespace

MappedReader::MappedReader(InputFile& file, std::uint64_t size, size_t chunk_bytes, Way way)
    : file_(file), size_(size), chunk_bytes_(chunk_bytes), way_(way) {}

MappedReader::~MappedReader() {
  (void)Release();
  CloseMappingObject(mapping_object_);
}

Status MappedReader::Next(std::string_view& chunk) {
  chunk = {};
  if (Status intact = Release(); !intact.ok()) return intact;
  if (offset_ >= size_) return Status();
  // A file cut shorter than it was fails before its missing pages are touched. The first chunk
  // follows the open whose look gave `size_`; a file cut even then fails as the mapping finds it.
  if (offset_ > 0) {
    std::uint64_t now = 0;
    if (Status sized = file_.Size(now); !sized.ok()) return sized;
    if (now < size_) return Shrunk();
  }
  const size_t length = static_cast<size_t>(std::min<std::uint64_t>(chunk_bytes_, size_ - offset_));
  if (way_ == Way::kMapped && !mapping_opened_) {
    mapping_opened_ = true;
    if (!OpenMapping(file_.descriptor(), size_, mapping_object_)) way_ = Way::kRead;
  }
  Status status = way_ == Way::kMapped ? Map(length, chunk) : Read(length, chunk);
  // The first chunk may still find the file unfit for mapping; it is then read from the start.
  if (!status.ok() && way_ == Way::kMapped && offset_ == 0) {
    way_ = Way::kRead;
    status = Read(length, chunk);
  }
  if (status.ok()) offset_ += length;
  return status;
}

Status MappedReader::Map(size_t length, std::string_view& chunk) {
  static const size_t granularity = MappingGranularity();
  const std::uint64_t start = offset_ / granularity * granularity;
  const size_t lead = static_cast<size_t>(offset_ - start);
  char* pages = MapPages(mapping_object_, file_.descriptor(), start, lead + length);
  if (pages == nullptr) return Status::FromErrno(file_.shown_path(), errno);
  mapped_ = pages;
  mapped_length_ = lead + length;
  GuardPages(mapped_, mapped_length_);
  chunk = std::string_view(mapped_ + lead, length);
  return Status();
}

Status MappedReader::Read(size_t length, std::string_view& chunk) {
  buffer_.resize(length);
  size_t count = 0;
  if (Status read = file_.Read(buffer_.data(), length, count); !read.ok()) return read;
  if (count < length) return Shrunk();
  chunk = std::string_view(buffer_.data(), length);
  return Status();
}

// Unmaps the chunk last handed out, failing when some of its pages were lost to a file cut
// shorter under the reading.
Status MappedReader::Release() {
  if (mapped_ == nullptr) return Status();
  const bool lost = UnguardPages();
  UnmapPages(mapped_, mapped_length_);
  mapped_ = nullptr;
  mapped_length_ = 0;
  // Never lost on Windows, where the check is still made so both systems share this function.
  // cppcheck-suppress knownConditionTrueFalse
  if (!lost) return Status();
  std::uint64_t now = 0;
  if (file_.Size(now).ok() && now >= size_) return Status::FromErrno(file_.shown_path(), EIO);
  return Shrunk();
}

Status MappedReader::Shrunk() const {
  return Status::Error(file_.shown_path(), "The file became shorter while it was read");
}

}  // namespace velomire
