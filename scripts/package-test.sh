#!/usr/bin/env bash
# The Debian packages as a maintainer checks them and a sysop installs them, on this machine (as
# root, after `make package`): lintian on the source and binary packages, hardening-check on the
# program and the window library, the AppStream description, the desktop entry and the sandbox of
# the systemd service; then apt installs velomire alone; the installed program writes the screens
# of a demo BBS and says which package holds its window; the manual page and the systemd units
# are checked; apt adds velomire-window, whose library the program then loads; both are purged
# and nothing of them is left.
# Usage: scripts/package-test.sh PACKAGE_DIR   (build/package, where `make package` puts them)
set -euo pipefail
packages=$(realpath "${1:-build/package}")
arch=$(dpkg --print-architecture)
program_deb=$(echo "$packages"/velomire_*_"$arch".deb)
window_deb=$(echo "$packages"/velomire-window_*_"$arch".deb)
changes=$(echo "$packages"/velomire_*_"$arch".changes)
build=$packages/velomire/obj-$(dpkg-architecture -qDEB_HOST_MULTIARCH)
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

step "lintian -I -E --pedantic (every tag shown fails; the overrides say why they apply)"
lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$changes"

step "hardening-check"
mkdir "$work/unpacked"
dpkg-deb -x "$program_deb" "$work/unpacked"
dpkg-deb -x "$window_deb" "$work/unpacked"
# Two lines cannot pass on Debian 12, whatever the flags. Control flow integrity: the code is
# compiled with -fcf-protection, but the C library's start files carry no IBT/SHSTK marks, so the
# linker marks no program linked with them. Fortify on the window library: it is built with
# _FORTIFY_SOURCE=3, but none of its C library calls has a buffer of a size the compiler can see,
# so none becomes a checked call to find (debian/velomire-window.lintian-overrides).
hardening-check --nocfprotection "$work/unpacked/usr/bin/velomire"
hardening-check --nocfprotection --nofortify "$work/unpacked/usr/lib/velomire/libvelomire_window.so"

step "the AppStream description and the desktop entry"
appstreamcli validate --pedantic --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$work/unpacked/usr/share/applications/velomire.desktop"

step "the icons, at each size of the hicolor theme and scalable"
icons=$work/unpacked/usr/share/icons/hicolor
for size in 16 32 48 64 128 256; do
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r width height < <(od -An -tu1 -j16 -N8 "$icons/${size}x${size}/apps/velomire.png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [[ "$width x $height" == "$size x $size" ]] || fail "the ${size}x${size} icon is $width x $height"
done
grep -q "<svg " "$icons/scalable/apps/velomire.svg" || fail "no scalable icon"

step "the service's sandbox (systemd-analyze security, exposure at most 2.0)"
cp "$work/unpacked/usr/lib/systemd/system/velomire@.service" "$work/velomire@bbs.service"
rating=$(systemd-analyze security --offline=yes "$work/velomire@bbs.service" | tail -n 1)
echo "$rating"
exposure=$(grep -oE 'level for [^ ]+: [0-9.]+' <<<"$rating" | grep -oE '[0-9.]+$')
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' ||
  fail "the service's exposure is ${exposure:-unknown}, above 2.0"
rm "$work/velomire@bbs.service"

step "the program's package needs no Qt"
depends=$(dpkg-deb -f "$program_deb" Depends)
echo "Depends: $depends"
[[ "$depends" != *qt* ]] || fail "velomire depends on Qt"

file_list >"$work/before"
step "apt-get install $program_deb"
apt_get install "$program_deb"
for file in /usr/bin/velomire /usr/share/man/man1/velomire.1.gz /usr/share/doc/velomire/copyright \
  /usr/share/doc/velomire/velomir-sample.INI /usr/share/doc/velomire/velomire.crontab \
  /usr/share/doc/velomire/changelog.gz "/usr/lib/systemd/system/velomire@.service"; do
  [[ -f "$file" ]] || fail "not installed: $file"
done
ldd /usr/bin/velomire
! ldd /usr/bin/velomire | grep -i qt || fail "the program links Qt"

step "velomire /W on a demo BBS"
bbs=$work/bbs
"$build/demo/velomire_demo" "$bbs" >/dev/null
version=$(velomire --version)
echo "$version"
[[ "$version" == "velomire $(dpkg-deb -f "$program_deb" Version)" ]] ||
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

step "the systemd units, as velomire@bbs"
for unit in service timer; do
  cp "/usr/lib/systemd/system/velomire@.$unit" "$work/velomire@bbs.$unit"
done
systemd-analyze verify "$work/velomire@bbs.service" "$work/velomire@bbs.timer"

step "every link of the packaged README resolves"
links=$(grep -o '](docs/[^)#]*' /usr/share/doc/velomire/README.md | cut -c3- | sort -u)
[[ -n "$links" ]] || fail "the README links to no docs/ file"
for link in $links; do
  [[ -f "/usr/share/doc/velomire/$link" ]] || fail "README.md links to $link, not installed"
done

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
