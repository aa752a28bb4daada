// The BBS configuration reader: takes the BBS name, the sysop's names and the user-file path
// from lines 1, 2, 3 and 20 of the BBS's own configuration file, which it never writes.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/status.h"

namespace velomire {

struct BbsInfo {
  std::string BBSName;       // line 1 without trailing blanks
  std::string SysopFirst;    // line 2 without trailing blanks
  std::string SysopLast;     // line 3 without trailing blanks
  std::string UserFilePath;  // line 20 as it stands, trailing blanks included
  int line_count = 0;        // the lines the file has, counted up to the last one read
};

// Replaces all four values of `info` from the file `dat_file`. Lines end in CR LF, LF or CR; at
// most 150 lines are read, and lines the file lacks give empty values. A kept line is cut after
// 32 KiB, so that a damaged file cannot fill the memory. A file that cannot be opened or read,
// or that is not a regular file (a FIFO, a device such as /dev/zero), leaves `info` empty and
// fails.
Status ReadBbsInfo(std::string_view dat_file, const PathRules& rules, BbsInfo& info);

}  // namespace velomire
