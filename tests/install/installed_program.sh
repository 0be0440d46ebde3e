#!/usr/bin/env bash
# The program as a user has it after `cmake --install`: installed into a fresh prefix
# (its menu entry and icons checked as the desktop reads them) and started from there
# on the test's X display, with a fresh home folder. A hook loaded into it
# (InstalledProgramHook.cpp) answers the first start's messages, opens Help > Contents
# and closes the main window. The program must find its resources in the prefix, keep
# its settings in the user's data folder and leave the prefix as it was installed.
# Usage: installed_program.sh BUILD_DIR HOOK_LIBRARY
set -euo pipefail
build=$1
hook=$2
: "${DISPLAY:?needs an X display (run the gl tests under xvfb-run)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"

cmake --install "$build" --prefix "$prefix" >/dev/null
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# The menu entry and its icon, as the desktop reads them.
entry=$prefix/share/applications/tintora.desktop
desktop-file-validate "$entry" || fail "the menu entry does not validate"
grep -qxF "Exec=\"$prefix/bin/tintora\"" "$entry" || fail "the menu entry does not start $prefix/bin/tintora"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for size in 48 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/tintora.png
  [ "$(png_size "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size} x ${size} icon at $png"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/tintora.svg" ] || fail "no scalable icon"

listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
listing >"$work/installed"

status=0
env -i PATH="$PATH" DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} \
    ${LIBGL_ALWAYS_SOFTWARE:+LIBGL_ALWAYS_SOFTWARE="$LIBGL_ALWAYS_SOFTWARE"} \
    HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    LD_PRELOAD="$hook" TINTORA_HOOK_REPORT="$work/report" \
    timeout 60 "$prefix/bin/tintora" || status=$?

[ "$status" -eq 0 ] || fail "the installed program ended with exit code $status"
touch "$work/report"
echo "--- what the program showed:"; cat "$work/report"
expect() { grep -qxF -- "$1" "$work/report" || fail "not seen: $1"; }
# A fresh user has no settings: the program says so (it read none from elsewhere).
expect "message: Configuration file invalid or not found. A configuration new file will be create with default values."
grep -q "^main window: TINTORA" "$work/report" || fail "the main window was not found"
expect "help page: $prefix/share/tintora/help/001_1_Welcome.htm"
expect "help title: Welcome"
expect "quit"

data=$home/.local/share/tintora
[ "$(stat -c %s "$data/tintora.cfg" 2>/dev/null)" = 1620 ] || fail "no 1620-byte settings file in $data"
[ -f "$data/tintora.dbg" ] || fail "no debug log in $data"
listing >"$work/after"
diff -u "$work/installed" "$work/after" || fail "the program changed its installed files"
exit $failed
