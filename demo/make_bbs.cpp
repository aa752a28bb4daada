// Lays out a BBS of any size for the whole-process measurements of scripts/bench.sh: under the
// directory given, bbs/tarquel.dat, a user file bbs/users.dat of the number of records given
// (about one user in 52 with a birthday in the week from today), screens/, and a velomir.INI
// that points at them, for a copy of the program put in the same directory.
// Usage: velomire_make_bbs DIRECTORY RECORDS
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "demo/bbs_fixture.h"
#include "platform/date.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void MakeBbs(const fs::path& root, long records) {
  fs::create_directories(root / "bbs");
  fs::create_directories(root / "screens");
  const fs::path users = root / "bbs" / "users.dat";
  if (!velomire::fixture::WriteWeekApartUsers(users.string(), records, velomire::LocalToday())) {
    throw std::runtime_error("cannot write " + users.string());
  }
  Write(root / "bbs" / "tarquel.dat",
        velomire::fixture::BbsConfiguration("Bench Board", "Pat", "Doe", users.string()));
  Write(
      root / "velomir.INI",
      "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + (root / "bbs" / "tarquel.dat").string() +
          "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + (root / "screens" / "hello1").string() +
          "\r\nBulletin=-1\r\nBulletinScreen=" + (root / "screens" / "bday").string() + "\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (records <= 0) {
    std::fprintf(stderr, "usage: %s DIRECTORY RECORDS\n", argv[0]);
    return 2;
  }
  try {
    MakeBbs(fs::absolute(argv[1]), records);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
