#!/usr/bin/env bash
# The package's systemd units in a booted Debian 12 container (as root, after `make package`):
# debootstrap makes the system once (kept in /var/tmp/velomire-container, the package put in
# afresh each time), systemd-nspawn boots it, and a unit started at boot checks, as PID 1's own
# units run: "systemctl enable --now velomire@bbs.timer" schedules the run, velomire@bbs.service
# writes the four screens of a demo board in /home/bbs with the account's own settings file, and
# the sandbox refuses a board under /var until a drop-in makes it writable, and a system account
# without a home (its lock in /run/lock) writes its board under /srv. Then it powers off.
# Usage: scripts/systemd-container-test.sh PACKAGE_DIR
set -euo pipefail
packages=$(realpath "${1:-build/package}")
program_deb=$(echo "$packages"/velomire_*_"$(dpkg --print-architecture)".deb)
demo=$packages/velomire/obj-$(dpkg-architecture -qDEB_HOST_MULTIARCH)/demo/velomire_demo
root=/var/tmp/velomire-container

fail() {
  echo "systemd-container-test: $*" >&2
  exit 1
}

if [[ ! -x $root/bin/systemctl ]]; then
  rm -rf "$root"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus bookworm "$root" >/dev/null
fi
in_root() { chroot "$root" "$@"; }
in_root sh -c 'dpkg --purge velomire >/dev/null 2>&1; userdel -r bbs >/dev/null 2>&1' || true
in_root userdel board >/dev/null 2>&1 || true
rm -rf "$root/var/bbs" "$root/srv/board" "$root/etc/systemd/system/velomire@"*.service.d \
  "$root/check.log"
cp "$program_deb" "$root/tmp/velomire.deb"
in_root dpkg -i /tmp/velomire.deb >/dev/null
in_root useradd --create-home --shell /bin/bash bbs
in_root useradd --system --no-create-home --home-dir /nonexistent board

# Two boards of the account bbs: one in its home, found through its own settings file, and one
# under /var, named with --settings; and the board of the account without a home, under /srv.
boards=(/home/bbs/board /var/bbs /srv/board)
for board in "${boards[@]}"; do
  "$demo" "$root$board" >/dev/null
  sed -i "s|^C=.*|C=$board/drive_c|" "$root$board/velomir.INI"
  rm -f "$root$board"/drive_c/TARQUEL/{SCREEN/HELLO1,SCREEN/HELLO1c,BLT/BDAY,BLT/BDAYc}
done
mkdir -p "$root/home/bbs/.config/velomire"
mv "$root/home/bbs/board/velomir.INI" "$root/home/bbs/.config/velomire/velomir.INI"
in_root chown -R bbs:bbs /home/bbs /var/bbs
in_root chown -R board:board /srv/board

cat >"$root/etc/systemd/system/velomire-check.service" <<'UNIT'
[Unit]
Description=Check the units of velomire in a booted system
After=multi-user.target

[Service]
Type=oneshot
StandardOutput=file:/check.log
StandardError=inherit
ExecStart=/bin/sh -c '\
  systemctl enable --now velomire@bbs.timer; \
  systemctl list-timers --no-legend velomire@bbs.timer; \
  systemctl start velomire@bbs.service; echo "home board: $?"; \
  mkdir -p /etc/systemd/system/velomire@bbs.service.d; \
  printf "[Service]\\nExecStart=\\nExecStart=/usr/bin/velomire --settings /var/bbs/velomir.INI /W\\n" \
    >/etc/systemd/system/velomire@bbs.service.d/board.conf; \
  systemctl daemon-reload; systemctl start velomire@bbs.service; echo "var board read-only: $?"; \
  printf "ReadWritePaths=/var/bbs\\n" >>/etc/systemd/system/velomire@bbs.service.d/board.conf; \
  systemctl daemon-reload; systemctl start velomire@bbs.service; echo "var board writable: $?"; \
  mkdir -p /etc/systemd/system/velomire@board.service.d; \
  printf "[Service]\\nExecStart=\\nExecStart=/usr/bin/velomire --settings /srv/board/velomir.INI /W\\n" \
    >/etc/systemd/system/velomire@board.service.d/board.conf; \
  systemctl daemon-reload; systemctl start velomire@board.service; echo "homeless board: $?"; \
  systemd-analyze security velomire@bbs.service | tail -n 1; \
  journalctl -b -u velomire@bbs.service -u velomire@board.service --no-pager -o cat'
ExecStartPost=/bin/systemctl poweroff

[Install]
WantedBy=multi-user.target
UNIT
in_root systemctl enable velomire-check.service >/dev/null 2>&1

timeout 300 systemd-nspawn -q -b -D "$root" --console=pipe --register=no --keep-unit \
  >/dev/null 2>&1 || true
[[ -f $root/check.log ]] || fail "the container did not run the check"
cat "$root/check.log"
grep -q "velomire@bbs.timer" "$root/check.log" || fail "the timer is not scheduled"
grep -qx "home board: 0" "$root/check.log" || fail "velomire@bbs.service failed on the home board"
grep -qx "var board read-only: 1" "$root/check.log" || fail "the sandbox let a run write /var"
grep -qx "var board writable: 0" "$root/check.log" || fail "the drop-in did not make /var/bbs writable"
grep -qx "homeless board: 0" "$root/check.log" || fail "an account without a home could not take turns"
for board in "${boards[@]}"; do
  for screen in SCREEN/HELLO1 SCREEN/HELLO1c BLT/BDAY BLT/BDAYc; do
    grep -q "Birthdays coming up this week!" "$root$board/drive_c/TARQUEL/$screen" ||
      fail "$board: no $screen written"
  done
done
echo "systemd-container-test: passed"
