#!/usr/bin/env bash
# Runs the program's main job on a demo BBS: lays out the BBS (a DOS tree with drive C: mapped in
# velomir.INI), runs "velomire /W" beside its settings file and prints the four screens.
set -euo pipefail
build=${1:-build/default}
demo=$build/demo-bbs

rm -rf "$demo"
"$build/demo/velomire_demo" "$demo"
cp "$build/app/velomire" "$demo/velomire"
[[ -f "$build/app/libvelomire_window.so" ]] && cp "$build/app/libvelomire_window.so" "$demo/"

"$demo/velomire" /W

show() {
  printf '\n===== %s =====\n' "$1"
  tr -d '\r' <"$2"
  printf '\033[0m'
}
screens=$demo/drive_c/TARQUEL
show "HELLO screen, plain (C:\\TARQUEL\\SCREEN\\HELLO1)" "$screens/SCREEN/HELLO1"
show "HELLO screen, colour (HELLO1c)" "$screens/SCREEN/HELLO1c"
show "Bulletin, plain (C:\\TARQUEL\\BLT\\BDAY)" "$screens/BLT/BDAY"
show "Bulletin, colour (BDAYc)" "$screens/BLT/BDAYc"
printf '\nThe demo BBS is in %s; run %s/velomire there to open the setup window.\n' "$demo" "$demo"
