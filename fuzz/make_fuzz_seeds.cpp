// Writes the seed corpus of the fuzz targets: settings files, numbers, BBS configurations and
// user files of the kinds the program meets, built with the tests' own BBS fixture. Usage:
// make_fuzz_seeds DIRECTORY (fuzz/corpus in the source tree).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "demo/bbs_fixture.h"
#include "demo/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using velomire::fixture::BbsConfiguration;
using velomire::fixture::UserRecord;

fs::path root;

// Creates the target's directory on first use, so main need not prepare the tree under `root`,
// which it sets before any seed is written.
void Seed(std::string_view target, std::string_view name, std::string_view bytes) {
  const fs::path path = root / target / name;
  fs::create_directories(path.parent_path());
  velomire::fixture::WriteFile(path.string(), bytes);
}

// A part of a fuzz input: its length in one byte, then its bytes.
std::string Part(std::string_view bytes) {
  // `bytes` must be at most 255 long, or the length byte no longer matches what follows it. "Pat"
  // becomes the byte 3 and then the three letters; an empty part is a single zero byte.
  return static_cast<char>(bytes.size()) + std::string(bytes.substr(0, 255));
}

// Index of a name in the INI target's list of the program's names.
enum NamePick : char {
  // The values must follow the order of that list, because the target takes the pick modulo the
  // list's length and would otherwise use another name without any error.
  kUserInfo = 0,
  kFilesSetup = 1,
  kDrives = 2,
  kSysopFirst = 3,
  kFirstRun = 6,
  kDatFile = 7,
  kHello = 8,
  kHelloScreen = 9,
  kBulletin = 10,
  kDriveC = 12,
  // The set top bit makes the target build the name from the raw part that follows, instead of
  // looking it up.
  kOwnName = '\x80',
};

// Lays the fields out in the order the target takes them: for section and then key a pick, the
// case flips and a raw part, then the value, and the file as the unprefixed rest. The flips are 0,
// so the names keep their spelling.
std::string IniInput(char section, char key, std::string_view value, std::string_view file) {
  // The braces make a string of two characters; with parentheses `section` would be taken as a
  // count.
  return std::string{section, 0} + Part("") + std::string{key, 0} + Part("") + Part(value) +
         std::string(file);
}

constexpr std::string_view kSavedSettings =
    "[UserInfo]\r\nSysopFirst=Pat\r\nSysopLast=Doe\r\nBBSName=Example Board\r\nFirstRun= 0\r\n"
    "DatFile=c:\\tarquel\\tarquel.dat\r\n[Files Setup]\r\nHello=-1\r\n"
    "HelloScreen=c:\\tarquel\\screen\\hello1\r\nBulletin=0\r\nBulletinScreen=c:"
    "\\tarquel\\blt\\bday\r\n";

void IniSeeds() {
  // The key exists in its section, so this Set has an old value to replace.
  Seed("ini_fuzz", "replace_datfile",
       IniInput(kUserInfo, kDatFile, "d:\\bbs\\tarquel.dat", kSavedSettings));
  // The new key's section is followed by a blank line and another section, so it has to go in the
  // middle of the file. The value " 0" is expected back as "0".
  Seed("ini_fuzz", "new_key_in_section",
       IniInput(kFilesSetup, kHello, " 0", "[Files Setup]\r\nBulletin=0\r\n\r\n[Other]\r\n"));
  // The saved settings have no [Drives], so both the section and its key C are new.
  Seed("ini_fuzz", "new_section",
       IniInput(kDrives, kDriveC, "/srv/dosemu/drive_c", kSavedSettings));
  Seed("ini_fuzz", "empty_file", IniInput(kUserInfo, kFirstRun, "-1", ""));
  // Combines a key before any section, a section header with blanks and in lower case, a key
  // without a value, the same section twice, and LF, CR LF and bare CR line ends.
  Seed("ini_fuzz", "hand_written",
       IniInput(kFilesSetup, kHelloScreen, "c:\\tarquel\\screen\\hello1",
                "; written by hand\nHello=0\n  [ files setup ]  \n  HELLO = -1\nhelloscreen=\n"
                "[FILES SETUP]\nHelloScreen=second\n[UserInfo]\r\nfirstrun=1\r"));
  // Only "Pat" may be written, as a value stops at its first line end; the FirstRun after it must
  // not become a line of its own and change the existing " 0".
  Seed("ini_fuzz", "value_with_line_end",
       IniInput(kUserInfo, kSysopFirst, "Pat\r\nFirstRun=-1", kSavedSettings));
  // The target maps each raw byte, modulo 13, onto its own alphabet: "key" arrives as "A-B", since
  // k, e and y give the indexes 3, 10 and 4.
  Seed("ini_fuzz", "own_names",
       std::string{kOwnName, 0} + Part("Section 1") + std::string{kOwnName, 0} + Part("key") +
           Part("value") + "[section 1]\r\nKEY=old\r\n");
  // The `s` suffix keeps the NUL and what follows it; a plain literal would end there. The last
  // line has 3000 bytes and no line end.
  Seed("ini_fuzz", "nul_and_long_line",
       IniInput(kFilesSetup, kBulletin, "0",
                "[Files Setup]\r\nBulletin=\0-1\r\n"s + std::string(3000, 'x')));
  // The little-endian byte order mark, then each ASCII character as its own byte followed by a
  // zero byte.
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string_view("[ Files Setup ] ;x\r\nHello = \"-1\"\r\n")) {
    utf16 += {c, '\0'};
  }
  Seed("ini_fuzz", "utf16_file", IniInput(kFilesSetup, kHello, " 0", utf16));
  // The value has blanks outside its quotes, and reading strips both, blanks first.
  Seed("ini_fuzz", "utf8_mark_and_quotes",
       IniInput(kUserInfo, kDatFile, " 'c:\\caf\xc3\xa9' ",
                "\xef\xbb\xbf[UserInfo];me\nDatFile = \"c:\\x\"\t\n"));
  // FirstRun stands there without "=", so Entries does not list it before the Set. The file ends
  // with a DOS end-of-file mark after its last CR.
  Seed("ini_fuzz", "cr_line_ends_and_key_without_value",
       IniInput(kUserInfo, kFirstRun, " 0", "[UserInfo]\rFirstRun\rDatFile=c:\\x\r\x1a"));
}

void NumberSeeds() {
  // By the target's reference "1e5" is 1, since an exponent is not read, "  -0.5x" is -0.5, and
  // "-" and "+-1" are 0 for want of a digit after the first sign. The last two have more digits
  // than a double can hold.
  const std::string_view texts[] = {"-1",
                                    " 0",
                                    "0",
                                    "  -0.5x",
                                    ".5",
                                    "1e5",
                                    "+-1",
                                    "12",
                                    "06",
                                    " 1",
                                    "3.",
                                    "-",
                                    "99999999999999999999999",
                                    "0.000000000000000000001"};
  // The files are named by position, n0 to n13, so a text inserted in the middle renames those
  // after it; append new ones.
  int n = 0;
  for (const std::string_view text : texts)
    Seed("parse_number_fuzz", "n" + std::to_string(n++), text);
}

void BbsInfoSeeds() {
  Seed("bbs_info_fuzz", "complete",
       BbsConfiguration("Example Board   ", "Pat\t", "", "c:\\tarquel\\users.dat  "));
  Seed("bbs_info_fuzz", "three_lines", BbsConfiguration("  Board", "Pat", "Doe", "", 3));
  Seed("bbs_info_fuzz", "two_hundred_lines", BbsConfiguration("Board", "Pat", "Doe", "u.dat", 200));
  Seed("bbs_info_fuzz", "line_feeds_and_bare_cr",
       std::string("Board\nPat\rDoe\r\n\n\r\r") + std::string(15, '\n') + "users.dat");
  // A CR LF split across two blocks of the reader.
  std::string split = "Board\r\n" + std::string(64 * 1024 - 8, 'x') + "\r";
  // 7 bytes of "Board" with its line end, 65528 of x and the CR make exactly 65536, so the LF is
  // the first byte of the second block.
  Seed("bbs_info_fuzz", "crlf_across_blocks", split + "\nDoe\r\n");
  Seed("bbs_info_fuzz", "nul_bytes", "Bo\0ard\r\n\0\r\n"s);
}

// The two bytes of the generation target's date: days since 1 January 1901, low byte first.
std::string DateBytes(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // 10 June 1996 is day 34859, or 0x882B, giving the bytes 0x2B and 0x88. Two bytes reach from
  // 1901 into 2080; dates outside that would wrap.
  const auto days =
      (sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} -
       sys_days{std::chrono::year{1901} / January / 1})
          .count();
  return {static_cast<char>(days & 0xff), static_cast<char>((days >> 8) & 0xff)};
}

// The user records come last and without a length, so they can be far longer than the 255 bytes a
// part holds.
std::string GenerationInput(std::string_view date, char switches, std::string_view users) {
  return std::string(date) + switches + Part("Example Board") + Part("Pat") + Part("Doe") +
         std::string(users);
}

void GenerationSeeds() {
  const std::string june_1996 = UserRecord("USER ONE", "06-12-70") +
                                UserRecord("USER TWO", "06-15-64") +
                                UserRecord("USER THREE", "06-12-81");
  Seed("generation_fuzz", "june_1996_week", GenerationInput(DateBytes(1996, 6, 10), 3, june_1996));
  Seed("generation_fuzz", "nobody", GenerationInput(DateBytes(1996, 7, 1), 1, june_1996));
  // A week from 28 December ends on 3 January, so B and C lie on either side of its end; D has a
  // blank birthday.
  Seed("generation_fuzz", "year_end",
       GenerationInput(DateBytes(2023, 12, 28), 2,
                       UserRecord("A", "12-28-70") + UserRecord("B", "01-03-64") +
                           UserRecord("C", "01-04-64") + UserRecord("D", "        ")));
  // In 2024 the leap day puts 3 March seven days after 25 February, just past the week; in a
  // common year it would be six.
  Seed("generation_fuzz", "leap_day",
       GenerationInput(DateBytes(2024, 2, 25), 3,
                       UserRecord("LEAP", "02-29-72") + UserRecord("MARCH", "03-03-72")));
  std::string crowd;
  // The birthdays cycle through 10, 11 and 12 June, giving three, three and two users whose days
  // are interleaved in the file.
  for (int i = 0; i < 8; ++i)
    crowd += UserRecord("CROWD " + std::to_string(i), "06-1" + std::to_string(i % 3) + "-80");
  Seed("generation_fuzz", "colour_rotation", GenerationInput(DateBytes(1996, 6, 10), 3, crowd));
  // Five names use up the colours; the next day starts again with red.
  Seed("generation_fuzz", "colour_rotation_next_day",
       GenerationInput(DateBytes(1996, 6, 10), 1,
                       UserRecord("A", "06-10-80") + UserRecord("B", "06-10-80") +
                           UserRecord("C", "06-10-80") + UserRecord("D", "06-10-80") +
                           UserRecord("E", "06-10-80") + UserRecord("NEXT DAY", "06-11-80")));
  // This cut and the next differ by one byte, 688 against 687, so as a pair they mark the shortest
  // partial record that counts.
  Seed("generation_fuzz", "partial_record_counted",
       GenerationInput(DateBytes(1996, 6, 10), 1,
                       june_1996 + UserRecord("PARTIAL", "06-11-99").substr(0, 688)));
  Seed("generation_fuzz", "partial_record_ignored",
       GenerationInput(DateBytes(1996, 6, 10), 1,
                       june_1996 + UserRecord("PARTIAL", "06-11-99").substr(0, 687)));
  // More records than the scan reads in one block, with a birthday on each side of the border.
  std::string many;
  // Records 255, 510 and 513 have their birthday on 13 June, within the week; the other 517 have
  // it on 1 January.
  for (int i = 1; i <= 520; ++i) {
    many +=
        UserRecord("USER " + std::to_string(i), i % 255 == 0 || i == 513 ? "06-13-77" : "01-01-01");
  }
  Seed("generation_fuzz", "beyond_one_block", GenerationInput(DateBytes(1996, 6, 10), 1, many));
  Seed("generation_fuzz", "control_bytes_in_names",
       GenerationInput(DateBytes(1996, 6, 10), 3, UserRecord("LINE\r\nBREAK\x1b[0m", "06-10-70")));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  // The filesystem calls report failure by throwing; the exit status is then 1, against 2 for
  // wrong usage. Seeds written before the failure stay.
  try {
    root = argv[1];
    IniSeeds();
    NumberSeeds();
    BbsInfoSeeds();
    GenerationSeeds();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
