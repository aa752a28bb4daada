#!/bin/sh
# Runs a Windows program under Wine for the cross build's tests: `wine-run.sh WINE PROGRAM ARGS`.
# Quiet, headless, and never offering to install Mono or Gecko (a dialog nobody would answer) nor
# adding menu entries to the desktop. Settings already in the environment win.
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe=d}"
export WINEDEBUG WINEDLLOVERRIDES
exec "$@"
