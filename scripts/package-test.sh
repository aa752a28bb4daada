#!/usr/bin/env bash
# The Debian packages as a sysop installs them, on this machine (as root, after `make package`):
# lintian, then apt installs velomire alone; the installed program writes the screens of a demo
# BBS and says which package holds its window; the manual page and the systemd units are
# checked; apt adds velomire-window, whose library the program then loads; both are purged and
# nothing of them is left.
# Usage: scripts/package-test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build/default}")
arch=$(dpkg --print-architecture)
program_deb=$(echo "$build"/velomire_*_"$arch".deb)
window_deb=$(echo "$build"/velomire-window_*_"$arch".deb)
work=$(mktemp -d)
# A failed check leaves no package installed behind it.
clean_up() {
  if dpkg-query -W velomire velomire-window >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get -y -q remove --purge velomire velomire-window >/dev/null
  fi
  rm -rf "$work" /usr/bin/velomir.INI
}
trap clean_up EXIT

fail() {
  echo "package-test: $*" >&2
  exit 1
}
step() { printf '\n== %s\n' "$*"; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }
# Every path under the directories a package may write to, to compare before and after.
file_list() { find /usr /etc /opt -xdev 2>/dev/null | sort; }

step "lintian"
lintian --fail-on error,warning "$program_deb" "$window_deb"

step "the program's package needs no Qt"
depends=$(dpkg-deb -f "$program_deb" Depends)
echo "Depends: $depends"
[[ "$depends" != *qt* ]] || fail "velomire depends on Qt"

file_list >"$work/before"
step "apt-get install $program_deb"
apt_get install "$program_deb"
for file in /usr/bin/velomire /usr/share/man/man1/velomire.1.gz /usr/share/doc/velomire/copyright \
  /usr/share/doc/velomire/velomir-sample.INI /usr/share/doc/velomire/velomire.crontab; do
  [[ -f "$file" ]] || fail "not installed: $file"
done
ldd /usr/bin/velomire
! ldd /usr/bin/velomire | grep -i qt || fail "the program links Qt"

step "velomire /W on a demo BBS"
bbs=$work/bbs
"$build/demo/velomire_demo" "$bbs" >/dev/null
version=$(velomire --version)
echo "$version"
[[ "$version" == "velomire $(dpkg-deb -f "$program_deb" Version | cut -d- -f1)" ]] ||
  fail "velomire --version printed \"$version\""
velomire --settings "$bbs/velomir.INI" /W
grep -q "Birthdays coming up this week!" "$bbs/drive_c/TARQUEL/SCREEN/HELLO1" ||
  fail "no HELLO screen written"

step "a run as root keeps no settings file in /usr/bin"
help=$(env -u XDG_CONFIG_HOME HOME="$work/home" velomire --help)
[[ "$help" == *"Settings file: $work/home/.config/velomire/velomir.INI"* ]] ||
  fail "the settings file of a run as root: $help"

step "without velomire-window the program names it"
status=0
err=$(QT_QPA_PLATFORM=offscreen velomire 2>&1) || status=$?
echo "$err"
[[ $status -eq 3 && "$err" == *"install the package velomire-window"* ]] || fail "status $status"

step "the manual page"
mandoc -T lint -W warning /usr/share/man/man1/velomire.1.gz
page=$(mandoc -T utf8 /usr/share/man/man1/velomire.1.gz)
[[ "$page" == *"write the birthday screens"* ]] || fail "the manual page does not show"

step "the systemd units"
cp /usr/share/doc/velomire/velomire.service /usr/share/doc/velomire/velomire.timer "$work/"
systemd-analyze verify "$work/velomire.service" "$work/velomire.timer"

step "apt-get install $window_deb"
apt_get install "$window_deb"
# A platform that does not exist stops Qt at once: the installed library was loaded and ran.
status=0
err=$(QT_QPA_PLATFORM=velomire-no-such-platform velomire 2>&1) || status=$?
echo "$err"
[[ $status -eq 4 ]] || fail "the window library in /usr/lib/velomire did not run (status $status)"
grep -qx 'Exec="/usr/bin/velomire"' /usr/share/applications/velomire.desktop ||
  fail "the desktop entry does not name /usr/bin/velomire"

step "apt-get remove --purge"
apt_get remove --purge velomire velomire-window
file_list >"$work/after"
diff "$work/before" "$work/after" || fail "files left after the purge (above)"
echo "package-test: passed"
