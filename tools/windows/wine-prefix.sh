# Sourced: makes a fresh Wine prefix for this run in WINEPREFIX and removes it
# (and stops its wineserver) when the calling script exits. Wine's messages are
# off (WINEDEBUG=-all), and it never offers to install Mono or Gecko.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/brask-wine.XXXXXX")
export WINEPREFIX
brask_wine_cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap brask_wine_cleanup EXIT
wineboot --init >/dev/null 2>&1
# Wine's windows left to Wine, not to a window manager: there is none on the
# test display, and Wine would wait two seconds at every closed window for the
# manager's answer.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A program that crashes ends with its backtrace on stderr: Wine's debugger
# would otherwise wait on a dialog nobody answers until the test times out.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
# One server for the whole run: every Wine process starts in a fraction of a second.
wineserver -p
