# The version and the date of the newest release, from the first entry of debian/changelog:
# VELOMIRE_RELEASE_VERSION (the upstream part, "0.1" of "0.1" or "0.1-2") and
# VELOMIRE_RELEASE_DATE ("2026-12-21", for the manual page), so that a release is written once.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog changelog_lines)
list(GET changelog_lines 0 changelog_title)
if(NOT changelog_title MATCHES "^velomire \\(([0-9]+(\\.[0-9]+)*)[^)]*\\)")
  message(FATAL_ERROR "debian/changelog: no version in its first line: ${changelog_title}")
endif()
set(VELOMIRE_RELEASE_VERSION ${CMAKE_MATCH_1})

# The first trailer line: " -- Name <address>  Mon, 21 Dec 2026 08:00:00 +0000".
list(FILTER changelog_lines INCLUDE REGEX "^ -- ")
list(GET changelog_lines 0 changelog_trailer)
if(NOT changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: no date in its first entry: ${changelog_trailer}")
endif()
set(changelog_day ${CMAKE_MATCH_1})
set(changelog_year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} changelog_month)
math(EXPR changelog_month "${changelog_month} + 1")
string(LENGTH "${changelog_day}" day_digits)
if(day_digits EQUAL 1)
  set(changelog_day 0${changelog_day})
endif()
if(changelog_month LESS 10)
  set(changelog_month 0${changelog_month})
endif()
set(VELOMIRE_RELEASE_DATE ${changelog_year}-${changelog_month}-${changelog_day})
