#!/usr/bin/env bash
# The editor installed as a desktop program, and the Debian package a user gets.
# `cmake --install --strip` into a scratch prefix and the package unpacked into a
# scratch root both: run the three programs (--version, --help), each saying the one
# version; hold the plug-ins where the editor and mirel-cli look for them (mirel-cli
# loads them); carry the icons, a desktop entry and AppStream metainfo that validate,
# and a manual page for each program that says its --help word for word.
# The package, made from the package build (the default preset, with Debian's build
# flags; a sanitizer build's programs are too large to pack in a test's time and are
# nobody's package): lintian finds no error and no warning (its infos are listed); its
# version is the programs', the changelog's and the metainfo's; it installs under
# 12 MiB, has no maintainer scripts, Depends from dpkg-shlibdeps, nothing that pulls a
# JACK server, a copyright file that names every font the editor embeds; and its
# editor, on a virtual X display, gives its window the icon and the class its desktop
# entry names.
#   install_test.sh <build dir> <package build: ON|OFF>
set -euo pipefail
build=$(realpath "$1")
package_build=$2
app_id=org.mireleditor.editor
programs=(mirel-editor mirel-cli mirel-sim)
scratch=$(mktemp -d)
# shellcheck source=../support/shell/background.sh
source "$(dirname "$0")/../support/shell/background.sh"

# The words of <program> --help (in $scratch/<program>.help), in order, are words of its
# manual page: the page is not older than the program, and help2man dropped nothing.
# (help2man turns the "Usage:" and "Options:" headings into sections of their own.)
check_manual() {  # <prefix> <program> <version>
  local prefix=$1 program=$2 version=$3
  local page="$prefix/share/man/man1/$program.1.gz" text="$scratch/$program.man"
  [ -f "$page" ] || fail "no manual page $page"
  # As text: no hyphenation, lines long enough for any paragraph, no bold or underline.
  zcat "$page" | preconv -e UTF-8 | groff -man -Tutf8 -rHY=0 -rLL=2000n -P -cbou -ww 2>"$scratch/groff.log" |
    sed "s/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g; s/\xe2\x80\x99/'/g; s/\xe2\x80\x98/'/g" >"$text"
  [ ! -s "$scratch/groff.log" ] || fail "groff: the manual page of $program: $(cat "$scratch/groff.log")"
  grep -q "Mirel Editor $version " "$text" || fail "the manual page of $program is not of version $version"
  awk -v program="$program" '
    NR == FNR { for (i = 1; i <= NF; i++) page[++words] = $i; next }
    { for (i = 1; i <= NF; i++) {
        if ($i == "Usage:" || $i == "Options:") continue
        while (++at <= words && page[at] != $i) {}
        if (at > words) { printf "%s --help line %d, \"%s\": \"%s\" is not in its manual page after the words before it\n", program, FNR, $0, $i; exit 1 }
    } }' "$text" "$scratch/$program.help" >&2 || fail "the manual page of $program is not its --help"
}

check_tree() {  # <prefix> <what>
  local prefix=$1 what=$2
  local program versionLine version=
  for program in "${programs[@]}"; do
    versionLine=$("$prefix/bin/$program" --version) || fail "$what: $program --version"
    [[ $versionLine =~ ^$program\ \(Mirel\ Editor\)\ ([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)$ ]] ||
      fail "$what: $program --version says \"$versionLine\""
    [ -z "$version" ] || [ "${BASH_REMATCH[1]}" = "$version" ] ||
      fail "$what: $program says version ${BASH_REMATCH[1]}, ${programs[0]} $version"
    version=${BASH_REMATCH[1]}
    programs_version=$version
    "$prefix/bin/$program" --help >"$scratch/$program.help" || fail "$what: $program --help"
    grep -q -- "--version" "$scratch/$program.help" || fail "$what: $program --help names no --version"
    check_manual "$prefix" "$program" "$version"
  done
  echo "$what: version $version"
  # mirel-cli loads the editor's plug-ins from the installed folder (no device here:
  # it ends with 3 after its time-out, and starts no JACK server of its own).
  local cliStatus=0 cliLog
  cliLog=$(mktemp "$scratch/cli-XXXXXX.txt")
  JACK_NO_START_SERVER=1 "$prefix/bin/mirel-cli" info --timeout 0.5 --log "$cliLog" 2>/dev/null || cliStatus=$?
  [ "$cliStatus" = 3 ] || fail "$what: mirel-cli info without a device ended with $cliStatus, not 3"
  ! grep -q "Failed to load plug-in" "$cliLog" || fail "$what: mirel-cli: $(cat "$cliLog")"
  grep -q "Loaded plug-in" "$cliLog" || fail "$what: mirel-cli loaded no plug-in"
  for plugin in libferry.so libvigil.so; do
    [ -f "$prefix/lib/mirel-editor/$plugin" ] || fail "$what: no lib/mirel-editor/$plugin"
  done
  for size in 16 32 48 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "$what: no ${size}x${size} icon"
  done
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "$what: no scalable icon"
  desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "$what: desktop entry"
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "$what: metainfo"
  for program in "${programs[@]}"; do
    grep -q "<binary>$program</binary>" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
      fail "$what: the metainfo does not say it provides $program"
  done
  echo "ok: $what"
}

# The installed editor on a virtual X display of its own: its window carries the icon
# at every size installed (_NET_WM_ICON), and its class is the one the desktop entry
# says (StartupWMClass), so a desktop finds the entry's name and icon for it.
check_window() {  # <prefix>
  local prefix=$1 display=120 window='' size
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 50 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  JACK_NO_START_SERVER=1 DBUS_SYSTEM_BUS_ADDRESS="unix:path=$scratch/no-bus" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" QT_QPA_PLATFORM=xcb \
    "$prefix/bin/mirel-editor" >"$scratch/editor.log" 2>&1 &
  local editor=$!
  pids+=("$editor")
  find_window() {
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Mirel Editor": ("mirel-editor" .*/\1/p' | head -n 1)
    [ -n "$window" ]
  }
  wait_for 150 find_window || fail "the editor's window did not appear"
  local class windowClass icons
  class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$app_id.desktop")
  windowClass=$(xprop -id "$window" WM_CLASS)
  [[ $windowClass == "WM_CLASS(STRING) = \"$class\", "* ]] ||
    fail "the window's class is \"$windowClass\", the desktop entry's $class"
  # _NET_WM_ICON: width, height and the pixels of each icon in turn.
  icons=$(xprop -len 10000000 -id "$window" -notype 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //' | tr ',' '\n' |
    awk '{ v[++n] = $1 + 0 } END { for (i = 1; i + 1 <= n; i += 2 + v[i] * v[i + 1]) print v[i] "x" v[i + 1] }')
  for size in $(find "$prefix/share/icons/hicolor" -mindepth 1 -maxdepth 1 -printf '%f\n' | sed -n 's/^\([0-9]*\)x\1$/\1/p'); do
    grep -qx "${size}x$size" <<<"$icons" || fail "the window has no ${size}x${size} icon (it has ${icons//$'\n'/ })"
  done
  kill -TERM "$editor"
  local status=0
  wait "$editor" || status=$?
  [ "$status" = 0 ] || fail "the editor ended with $status after SIGTERM"
  echo "ok: the window's icon and class"
}

cmake --install "$build" --strip --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "cmake --install"

if [ "$package_build" != ON ]; then
  echo "not the package build (MIREL_DEBIAN_BUILDFLAGS is off): the package is made and checked in the default preset"
  exit 0
fi
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/*.deb)
version=$(dpkg-deb -f "$deb" Version)
installed=$(dpkg-deb -f "$deb" Installed-Size)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, installs $installed KiB"
lintianStatus=0
lintian --pedantic -I -E --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 || lintianStatus=$?
grep -v "^running with root privileges" "$scratch/lintian.txt" || true
if [ "$lintianStatus" != 0 ] || grep -q '^[EW]: ' "$scratch/lintian.txt"; then
  fail "lintian ended with $lintianStatus: $(grep -v '^I: ' "$scratch/lintian.txt")"
fi
if [ "$installed" -ge $((12 * 1024)) ]; then
  fail "the package installs $installed KiB, not under 12 MiB"
fi
controls=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$controls" = "control md5sums " ] || fail "the package's control files are $controls, not just control and md5sums"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends on: $depends"
for library in libqt6gui6 libqt6widgets6 libjack libsystemd0 librtmidi; do
  grep -q "$library" <<<"$depends" || fail "the package's dependencies lack $library (dpkg-shlibdeps)"
done
echo "recommends: $(dpkg-deb -f "$deb" Recommends); suggests: $(dpkg-deb -f "$deb" Suggests)"
servers=$(dpkg-deb -f "$deb" Depends Recommends | sed 's/^[A-Za-z-]*: //' | tr ',|' '\n\n' |
  sed 's/^ *\([^ ]*\).*/\1/' | grep -xE 'jackd[0-9]*|pipewire(-jack|-bin)?|a2jmidid' || true)
[ -z "$servers" ] || fail "the package's Depends or Recommends pull a MIDI server: $(echo $servers)"

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root/usr"
check_tree "$root" "the Debian package"
[ "$(zcat "$root/share/doc/mirel-editor/changelog.gz" | head -n 1)" = "mirel-editor ($version) unstable; urgency=medium" ] ||
  fail "the changelog's newest entry is not $version: $(zcat "$root/share/doc/mirel-editor/changelog.gz" | head -n 1)"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/share/metainfo/$app_id.metainfo.xml" | head -n 1)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the package $version"
[ "$programs_version" = "$version" ] || fail "the package is $version, its programs say $programs_version"
while read -r font; do
  grep -qF "$font" "$root/share/doc/mirel-editor/copyright" || fail "the editor embeds $font, which the copyright file does not name"
done < <(strings -eb "$root/bin/mirel-editor" | grep -E '\.(ttf|otf)$' | sort -u)
check_window "$root"
