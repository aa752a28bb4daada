// The least a program can do to write the birthday screens: the floor that scripts/bench.sh
// measures "velomire /W" against. It shares no code with the program: it reads the settings file's
// three paths and two switches, lines 1, 2, 3 and 20 of the BBS configuration, maps the user file
// a window at a time, looks at each record's birth date once, lays out the two texts in one buffer
// and replaces the screen files (each written beside its target, synced, renamed over it, then
// one sync per folder). No locks, no checks, no undo.
// Usage: velomire_floor SETTINGS_FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kRecord = 1375;
constexpr size_t kName = 25;
constexpr size_t kDate = 84;
constexpr int kDays = 7;
// The same window as the program's scan: a multiple of the page size and of nothing else.
constexpr size_t kWindow = size_t{4} << 20;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

// The whole of a small text file, NUL-terminated.
char* Slurp(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) Fail(path);
  static char text[65536];
  const size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  return text;
}

// The value of "key=" in a settings text (the first line that starts with it), up to its CR or
// LF; copied into `out`.
void Value(const char* text, const char* key, char* out, size_t size) {
  const size_t key_length = std::strlen(key);
  for (const char* line = text; *line != '\0';) {
    const char* end = line + std::strcspn(line, "\r\n");
    if (std::strncmp(line, key, key_length) == 0 && line[key_length] == '=') {
      const char* value = line + key_length + 1;
      size_t length = static_cast<size_t>(end - value);
      if (length >= size) length = size - 1;
      std::memcpy(out, value, length);
      out[length] = '\0';
      return;
    }
    line = end;
    while (*line == '\r' || *line == '\n') ++line;
  }
  out[0] = '\0';
}

// A number at the start of two bytes as the birth date's month or day: blanks, a sign, digits,
// a fraction. -1 for what names no whole positive number.
int SmallNumber(const char* p) {
  int at = 0, value = 0, digits = 0;
  while (at < 2 && p[at] == ' ') ++at;
  bool negative = false;
  if (at < 2 && (p[at] == '+' || p[at] == '-')) negative = p[at++] == '-';
  for (; at < 2 && p[at] >= '0' && p[at] <= '9'; ++at, ++digits) value = value * 10 + p[at] - '0';
  if (at < 2 && p[at] == '.') {
    for (++at; at < 2 && p[at] >= '0' && p[at] <= '9'; ++at) {
      if (p[at] != '0') return -1;
    }
  }
  return negative || digits == 0 ? -1 : value;
}

// Each day's names, 25 bytes apiece, in the order of the user file.
struct Names {
  char* bytes = nullptr;
  size_t count = 0, room = 0;
  void Add(const char* name) {
    if (count == room) {
      room = room == 0 ? 256 : room * 2;
      bytes = static_cast<char*>(std::realloc(bytes, room * kName));
      if (bytes == nullptr) Fail("realloc");
    }
    std::memcpy(bytes + count * kName, name, kName);
    ++count;
  }
};

signed char day_of[13][32];  // month and day to the day of the week from today, or -1
Names names[kDays];

void Look(const char* record) {
  const char* date = record + kDate;
  int month, day;
  if (date[0] >= '0' && date[0] <= '9' && date[1] >= '0' && date[1] <= '9' && date[3] >= '0' &&
      date[3] <= '9' && date[4] >= '0' && date[4] <= '9') {
    month = (date[0] - '0') * 10 + date[1] - '0';
    day = (date[3] - '0') * 10 + date[4] - '0';
  } else {
    month = SmallNumber(date);
    day = SmallNumber(date + 3);
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || day_of[month][day] < 0) return;
  names[day_of[month][day]].Add(record);
}

void Scan(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // no user file: nobody has a birthday
  struct stat st;
  if (fstat(fd, &st) != 0) Fail(path);
  const size_t size = static_cast<size_t>(st.st_size);
  size_t whole = size / kRecord * kRecord;
  char carried[kRecord];
  size_t carried_length = 0;
  for (size_t start = 0; start < whole; start += kWindow) {
    const size_t length = whole - start < kWindow ? whole - start : kWindow;
    char* window = static_cast<char*>(
        mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start)));
    if (window == MAP_FAILED) Fail("mmap");
    // The record the last window ended in, completed from this one.
    size_t at = 0;
    if (carried_length > 0) {
      at = kRecord - carried_length;
      std::memcpy(carried + carried_length, window, at);
      Look(carried);
    }
    for (; at + kRecord <= length; at += kRecord) Look(window + at);
    carried_length = length - at;
    std::memcpy(carried, window + at, carried_length);
    munmap(window, length);
  }
  // A trailing part of at least half a record is one more, blanks where the file lacks bytes.
  if (size - whole >= (kRecord + 1) / 2) {
    std::memset(carried, ' ', kRecord);
    if (pread(fd, carried, size - whole, static_cast<off_t>(whole)) != ssize_t(size - whole)) {
      Fail(path);
    }
    Look(carried);
  }
  close(fd);
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Buffer {
  char* at;
  void Put(const char* text, size_t length) {
    std::memcpy(at, text, length);
    at += length;
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }
};

// Line 1, 2, 3 and 20 of the BBS configuration, lines 1 to 3 without trailing blanks.
char line_text[20][1024];

void ReadConfiguration(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) Fail(path);
  char line[4096];
  for (int number = 1; number <= 20 && std::fgets(line, sizeof line, file) != nullptr; ++number) {
    size_t length = std::strcspn(line, "\r\n");
    if (number <= 3) {
      while (length > 0 && line[length - 1] == ' ') --length;
    }
    if (length >= sizeof line_text[0]) length = sizeof line_text[0] - 1;
    std::memcpy(line_text[number - 1], line, length);
    line_text[number - 1][length] = '\0';
  }
  std::fclose(file);
}

void Replace(const char* path, const char* bytes, size_t length) {
  char temporary[4200];
  std::snprintf(temporary, sizeof temporary, "%s.floor-new", path);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(temporary);
  for (size_t done = 0; done < length;) {
    const ssize_t written = write(fd, bytes + done, length - done);
    if (written <= 0) Fail(temporary);
    done += static_cast<size_t>(written);
  }
  if (fsync(fd) != 0 || close(fd) != 0) Fail(temporary);
  if (rename(temporary, path) != 0) Fail(path);
}

void SyncFolderOf(const char* path) {
  char folder[4200];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (slash == nullptr) {
    std::strcpy(folder, ".");
  } else {
    slash[slash == folder ? 1 : 0] = '\0';
  }
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) Fail(folder);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SETTINGS_FILE\n", argv[0]);
    return 2;
  }
  const char* settings = Slurp(argv[1]);
  char dat_file[4096], screen[2][4096], colour[2][4098], on[16];
  Value(settings, "DatFile", dat_file, sizeof dat_file);
  Value(settings, "HelloScreen", screen[0], sizeof screen[0]);
  Value(settings, "BulletinScreen", screen[1], sizeof screen[1]);
  bool enabled[2];
  Value(settings, "Hello", on, sizeof on);
  enabled[0] = std::atoi(on) != 0;
  Value(settings, "Bulletin", on, sizeof on);
  enabled[1] = std::atoi(on) != 0;
  ReadConfiguration(dat_file);

  const std::time_t now = std::time(nullptr);
  std::tm today;
  localtime_r(&now, &today);
  std::memset(day_of, -1, sizeof day_of);
  int month_of[kDays], mday_of[kDays];
  for (int offset = 0; offset < kDays; ++offset) {
    std::tm day = today;
    day.tm_mday += offset;
    day.tm_hour = 12;
    std::mktime(&day);
    month_of[offset] = day.tm_mon;
    mday_of[offset] = day.tm_mday;
    day_of[day.tm_mon + 1][day.tm_mday] = static_cast<signed char>(offset);
  }
  Scan(line_text[19]);

  // Both texts in one buffer, each line sized before it is laid out.
  const char* bbs = line_text[0];
  char sysop[2100], week[64];
  std::snprintf(sysop, sizeof sysop, "%s %s", line_text[1], line_text[2]);
  std::snprintf(week, sizeof week, "Birthdays coming up this week! (%s-%02d-%02d)",
                kMonths[today.tm_mon], today.tm_mday, today.tm_year % 100);
  size_t listed = 0, days_listed = 0;
  for (const Names& day : names) {
    listed += day.count;
    days_listed += day.count > 0;
  }
  const size_t header = std::strlen(bbs) + std::strlen(sysop) + std::strlen(week) + 7 + 6;
  const size_t plain_size = header + (listed == 0 ? 3 + 35 : days_listed * 11 + listed * 30);
  const size_t colour_size = plain_size + 7 * 4 + (listed == 0 ? 7 : days_listed * 7 + listed * 7);
  char* texts = static_cast<char*>(std::malloc(plain_size + colour_size));
  if (texts == nullptr) Fail("malloc");
  Buffer plain{texts}, tinted{texts + plain_size};
  plain.Put(bbs);
  plain.Put("\r\nSysop: ");
  plain.Put(sysop);
  plain.Put("\r\n");
  plain.Put(week);
  plain.Put("\r\n");
  tinted.Put("\x1b[1;32m");
  tinted.Put(bbs);
  tinted.Put("\r\n\x1b[1;36mSysop: \x1b[1;32m");
  tinted.Put(sysop);
  tinted.Put("\r\n\x1b[1;33m");
  tinted.Put(week);
  tinted.Put("\r\n");
  if (listed == 0) {
    plain.Put(" \r\nNo birthdays coming up this week!\r\n");
    tinted.Put(" \r\n\x1b[1;31mNo birthdays coming up this week!\r\n");
  }
  // The five name colours in turn; the names after the fifth keep the fifth, and a day that
  // starts past the fifth starts again at the first.
  int next = 1;
  for (int offset = 0; offset < kDays; ++offset) {
    if (next > 5) next = 1;
    const Names& day = names[offset];
    if (day.count == 0) continue;
    char label[16];
    std::snprintf(label, sizeof label, "%s-%02d", kMonths[month_of[offset]], mday_of[offset]);
    plain.Put(" \r\n");
    plain.Put(label, 6);
    plain.Put("\r\n");
    tinted.Put(" \r\n\x1b[1;36m");
    tinted.Put(label, 6);
    tinted.Put("\r\n");
    for (size_t i = 0; i < day.count; ++i) {
      const char* name = day.bytes + i * kName;
      plain.Put("   ");
      plain.Put(name, kName);
      plain.Put("\r\n");
      char tint[] = "   \x1b[1;3_m";
      tint[8] = static_cast<char>('0' + (next < 5 ? next : 5));
      if (next <= 5) ++next;
      tinted.Put(tint, 10);
      tinted.Put(name, kName);
      tinted.Put("\r\n");
    }
    std::free(day.bytes);
  }
  if (plain.at != texts + plain_size || tinted.at != texts + plain_size + colour_size) {
    std::fprintf(stderr, "velomire_floor: texts laid out wrong\n");
    return 1;
  }

  for (int s = 0; s < 2; ++s) {
    if (!enabled[s]) continue;
    const size_t length = std::strlen(screen[s]);
    std::memcpy(colour[s], screen[s], length);
    std::memcpy(colour[s] + length, "c", 2);
    Replace(screen[s], texts, plain_size);
    Replace(colour[s], texts + plain_size, colour_size);
  }
  // One sync of each folder the screens are in.
  for (int s = 0; s < 2; ++s) {
    if (!enabled[s]) continue;
    const char* slash = std::strrchr(screen[s], '/');
    const char* other = std::strrchr(screen[0], '/');
    const bool same_folder = s == 1 && enabled[0] && slash != nullptr && other != nullptr &&
                             slash - screen[1] == other - screen[0] &&
                             std::strncmp(screen[0], screen[1], slash - screen[1]) == 0;
    if (!same_folder) SyncFolderOf(screen[s]);
  }
  std::free(texts);
  return 0;
}
