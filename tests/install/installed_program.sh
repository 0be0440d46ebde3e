#!/usr/bin/env bash
# The program as a user has it after `cmake --install`: installed into a fresh prefix
# (its menu entry and icons checked as the desktop reads them) and started from there
# on the test's X display, with a fresh home folder. A hook loaded into it
# (InstalledProgramHook.cpp) answers the first start's messages, opens Help > Contents
# and closes the main window. The program must find its resources in the prefix, keep
# its settings in the user's data folder and leave the prefix as it was installed.
# The Debian package that cpack makes of the same build is unpacked and started the
# same way. In both, every program needs only libraries that the system has (for the
# package: that a package it depends on holds), none from the build folder, and a run
# path, where it has one, relative to its own folder.
# Usage: installed_program.sh BUILD_DIR HOOK_LIBRARY
set -euo pipefail
build=$(cd "$1" && pwd)
hook=$2
: "${DISPLAY:?needs an X display (run the gl tests under xvfb-run)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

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

# The programs and libraries (ELF files) under ROOT.
elf_files() { find "$1" -type f -exec sh -c '[ "$(head -c4 "$1" | od -An -tx1 | tr -d " ")" = 7f454c46 ]' _ {} \; -print | sort; }
libraries_of() {  # the paths the loader takes for the libraries that FILE names itself
  local file=$1 name path found
  found=$(env -i PATH="$PATH" ldd "$file")
  while read -r name; do
    # "name => path (address)", "name => not found", or for the loader "path (address)"
    path=$(awk -v n="$name" '{ base = $1; sub(".*/", "", base) }
      $1 == n && $2 == "=>" { if ($3 != "not") print $3; exit }  $1 ~ /^\// && base == n { print $1; exit }' <<<"$found")
    echo "${path:-not found: $name}"
  done < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
}
check_libraries() {  # check_libraries ROOT WHAT
  local root=$1 what=$2 file p found=0
  while read -r file; do
    found=1
    for p in $(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p' | tr ':' ' '); do
      # shellcheck disable=SC2016
      case "$p" in '$ORIGIN'*) ;; *) fail "$what: ${file#"$root"/} has the run path $p" ;; esac
    done
    while read -r p; do
      case "$p" in
        "not found: "*) fail "$what: ${file#"$root"/} needs ${p#not found: }, which is not found" ;;
        "$build"/*) fail "$what: ${file#"$root"/} takes $p from the build folder" ;;
      esac
    done < <(libraries_of "$file")
  done < <(elf_files "$root")
  [ "$found" = 1 ] || fail "$what: no program"
}
check_libraries "$prefix" "installed"

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

# Starts ROOT/bin/tintora as a user would and checks what it showed (WHAT names it).
start_program() {  # start_program ROOT WHAT
  local root=$1 what=$2 home=$work/home-$2 report=$work/report-$2 status=0 data
  mkdir -p "$home" "$work/runtime-$what"
  chmod 700 "$work/runtime-$what"
  listing "$root" >"$work/installed-$what"
  env -i PATH="$PATH" DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} \
      ${LIBGL_ALWAYS_SOFTWARE:+LIBGL_ALWAYS_SOFTWARE="$LIBGL_ALWAYS_SOFTWARE"} \
      HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime-$what" QT_QPA_PLATFORM=xcb \
      LD_PRELOAD="$hook" TINTORA_HOOK_REPORT="$report" \
      timeout 60 "$root/bin/tintora" || status=$?

  [ "$status" -eq 0 ] || fail "$what: the program ended with exit code $status"
  touch "$report"
  echo "--- what the $what program showed:"; cat "$report"
  expect() { grep -qxF -- "$1" "$report" || fail "$what: not seen: $1"; }
  # A fresh user has no settings: the program says so (it read none from elsewhere).
  expect "message: Configuration file invalid or not found. A configuration new file will be create with default values."
  grep -q "^main window: TINTORA" "$report" || fail "$what: the main window was not found"
  expect "help page: $root/share/tintora/help/001_1_Welcome.htm"
  expect "help title: Welcome"
  expect "quit"

  data=$home/.local/share/tintora
  [ "$(stat -c %s "$data/tintora.cfg" 2>/dev/null)" = 1620 ] || fail "$what: no 1620-byte settings file in $data"
  [ -f "$data/tintora.dbg" ] || fail "$what: no debug log in $data"
  listing "$root" >"$work/after-$what"
  diff -u "$work/installed-$what" "$work/after-$what" || fail "$what: the program changed its installed files"
}
start_program "$prefix" installed

# The Debian package, made outside the build folder and unpacked.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'tintora_*.deb' -print -quit)
[ -n "$deb" ] || { fail "cpack made no package"; exit 1; }
dpkg-deb -x "$deb" "$work/unpacked"
packaged=$work/unpacked/usr
grep -qxF 'Exec="/usr/bin/tintora"' "$packaged/share/applications/tintora.desktop" ||
  fail "the package's menu entry does not start /usr/bin/tintora"
check_libraries "$packaged" "packaged"
# Each library a packaged program needs is the package's own or belongs to a package
# that it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
echo "--- the package depends on: $depends"
while read -r file; do
  while read -r p; do
    case "$p" in "not found: "* | "$packaged"/*) continue ;; esac
    owner=$(dpkg -S "$p" 2>/dev/null || dpkg -S "$(readlink -f "$p")" 2>/dev/null ||
            dpkg -S "/usr$p" 2>/dev/null || dpkg -S "${p#/usr}" 2>/dev/null || true)
    owner=${owner%%:*}
    if [ -z "$owner" ]; then
      fail "packaged: ${file#"$packaged"/} needs $p, which no package holds"
    elif ! tr ',|' '\n\n' <<<"$depends" | sed 's/ *(.*//; s/^ *//' | grep -qxF "$owner"; then
      fail "packaged: ${file#"$packaged"/} needs $p of $owner, which the package does not depend on"
    fi
  done < <(libraries_of "$file")
done < <(elf_files "$packaged")
start_program "$packaged" packaged
exit $failed
