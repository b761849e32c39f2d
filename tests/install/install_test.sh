#!/usr/bin/env bash
# The editor installed as a desktop program, and its Debian package.
#   install_test.sh <build dir> [release|development]
# `cmake --install --strip` into a scratch prefix and the package unpacked into a scratch
# root must both hold the three programs (each answering --version with the one version
# and --help), stripped, the plug-ins where the editor and mirel-cli look for them, a
# desktop entry, icons and AppStream metainfo that validate and agree, a manual page per
# program that says its --help word for word, and the copyright (naming every font the
# editor embeds) and changelog. The package must carry no maintainer scripts, have its
# library dependencies from dpkg-shlibdeps and recommend no JACK server, and its -dbgsym
# package must hold the debug information of every program and plug-in. The package of
# a release build (the one users get, built with Debian's flags) must also pass lintian
# without an error or a warning (its infos are listed) and stay small, and its editor's
# window on a virtual X display must carry the icon and the desktop entry's class; a
# development build's (a sanitizer's) is not held to that.
set -euo pipefail
build=$1
kind=${2:-release}
scratch=$(mktemp -d)
# shellcheck source=../support/shell/background.sh
source "$(dirname "$0")/../support/shell/background.sh"  # fail, wait_for, pids stopped at exit

app_id=org.mireleditor.editor
programs=(mirel-editor mirel-cli mirel-sim)
max_installed_kib=$((12 * 1024))

# The version every program says, the one the rest must agree with. (Outputs are read
# whole before they are searched: a search that stops early would end the writer.)
version=$("$build/bin/mirel-editor" --version)
version=${version%%$'\n'*}
version=${version##* }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "mirel-editor --version gives the version '$version'"
echo "version: $version"

# The options a program's --help names ("--timeout", "-v", …).
help_options() {
  grep -oE -- '(^|[[:space:],[(|])--?[a-zA-Z][a-zA-Z0-9-]*' | sed -E 's/^[[:space:],[(|]//' | sort -u
}

check_manual() {  # <prefix> <what> <program>
  local prefix=$1 what=$2 program=$3 page text option
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "$what: no manual page $program.1.gz"
  gzip -t "$page" || fail "$what: $program.1.gz is no gzip file"
  # Wide enough that no option is broken across lines.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man --warnings -l "$page" 2>"$scratch/man-warnings") ||
    fail "$what: man cannot show $program.1.gz"
  [ ! -s "$scratch/man-warnings" ] || fail "$what: $program.1.gz: $(cat "$scratch/man-warnings")"
  [[ $text == *"$program - "* ]] || fail "$what: $program.1.gz does not name $program"
  [[ $text == *"$version"* ]] || fail "$what: $program.1.gz is not of version $version"
  local help
  help=$("$prefix/bin/$program" --help)
  while read -r option; do
    grep -qF -- "$option" <<<"$text" || fail "$what: $program.1.gz lacks $option of $program --help"
  done < <(help_options <<<"$help")
  # Word for word: the words of --help, in their order, are words of the page, so
  # help2man dropped and mixed up nothing (it makes sections of the headings "Usage:"
  # and "Options:"). The page's typographic hyphens and quotes count as ASCII ones.
  sed "s/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g; s/\xe2\x80\x99/'/g; s/\xe2\x80\x98/'/g" <<<"$text" >"$scratch/page.txt"
  awk -v program="$program" '
    NR == FNR { for (i = 1; i <= NF; i++) page[++words] = $i; next }
    { for (i = 1; i <= NF; i++) {
        if ($i == "Usage:" || $i == "Options:") continue
        while (++at <= words && page[at] != $i) {}
        if (at > words) { printf "%s --help line %d, \"%s\": \"%s\" is not on the page after the words before it\n", program, FNR, $0, $i; exit 1 }
    } }' "$scratch/page.txt" - <<<"$help" >&2 || fail "$what: $program.1.gz is not its --help word for word"
}

check_tree() {  # <prefix> <what>
  local prefix=$1 what=$2 program text
  for program in "${programs[@]}"; do
    text=$("$prefix/bin/$program" --version) || fail "$what: $program --version"
    [ "${text%%$'\n'*}" = "$program (Mirel Editor) $version" ] || fail "$what: $program --version says '$text'"
    [[ $text == *"GNU GPL version 3 or later"* ]] || fail "$what: $program --version names no licence"
    text=$("$prefix/bin/$program" --help) || fail "$what: $program --help"
    [[ $text == *--version* ]] || fail "$what: $program --help does not name --version"
    check_manual "$prefix" "$what" "$program"
  done
  # mirel-cli loads the editor's plug-ins from the installed folder (no device here:
  # it ends with 3 after its time-out, and starts no JACK server of its own).
  local cliStatus=0 cliLog
  cliLog=$(mktemp "$scratch/cli-XXXXXX.log")
  JACK_NO_START_SERVER=1 "$prefix/bin/mirel-cli" info --timeout 0.5 --log "$cliLog" 2>/dev/null || cliStatus=$?
  [ "$cliStatus" = 3 ] || fail "$what: mirel-cli info without a device ended with $cliStatus, not 3"
  ! grep -q "Failed to load plug-in" "$cliLog" || fail "$what: mirel-cli: $(cat "$cliLog")"
  grep -q "Loaded plug-in" "$cliLog" || fail "$what: mirel-cli loaded no plug-in"

  local elf sections
  for elf in "${programs[@]/#/bin/}" lib/mirel-editor/libferry.so lib/mirel-editor/libvigil.so; do
    [ -f "$prefix/$elf" ] || fail "$what: no $elf"
    sections=$(readelf -S "$prefix/$elf")
    ! grep -qE '\.(debug_info|symtab)\b' <<<"$sections" || fail "$what: $elf is not stripped"
  done

  for size in 16 24 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "$what: no ${size}x${size} icon"
  done
  grep -q '<svg ' "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "$what: no scalable icon"

  local desktop="$prefix/share/applications/$app_id.desktop"
  desktop-file-validate "$desktop" || fail "$what: desktop entry"
  grep -qx "Icon=$app_id" "$desktop" || fail "$what: the desktop entry names another icon"

  local metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "$what: metainfo"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "$what: the metainfo launches another desktop entry"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "$what: the metainfo's release is not $version"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "$what: metainfo licence"
  for program in "$prefix"/bin/*; do
    grep -q "<binary>${program##*/}</binary>" "$metainfo" || fail "$what: the metainfo does not provide ${program##*/}"
  done

  local doc="$prefix/share/doc/mirel-editor"
  grep -q '^License: GPL-3+$' "$doc/copyright" || fail "$what: copyright has no GPL-3+ paragraph"
  grep -q '^License: Apache-2.0$' "$doc/copyright" || fail "$what: copyright does not name the font's licence"
  # Every font the editor carries in its resources (names stored as UTF-16) is named.
  local fonts font
  fonts=$(strings -eb "$prefix/bin/mirel-editor" | grep -E '\.(ttf|otf)$' | sort -u)
  [ -n "$fonts" ] || fail "$what: no font found in mirel-editor"
  for font in $fonts; do
    grep -qF "/$font" "$doc/copyright" || fail "$what: mirel-editor embeds $font, which the copyright file does not name"
  done
  local changelog
  changelog=$(zcat "$doc/changelog.gz")
  [[ ${changelog%%$'\n'*} == "mirel-editor ($version) "* ]] ||
    fail "$what: the changelog's last entry is not $version"
  echo "ok: $what"
}

# Each tree goes as soon as it is checked: a sanitizer build's programs are hundreds of
# megabytes each, even stripped.
cmake --install "$build" --prefix "$scratch/prefix" --strip >/dev/null
check_tree "$scratch/prefix" "cmake --install --strip"
rm -rf "$scratch/prefix"

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >/dev/null)
rm -rf "$scratch/deb/_CPack_Packages"
deb="$scratch/deb/mirel-editor_${version}_amd64.deb"
ddeb="$scratch/deb/mirel-editor-dbgsym_${version}_amd64.ddeb"
[ -f "$deb" ] || fail "no $deb: $(ls "$scratch/deb")"
[ -f "$ddeb" ] || fail "no debug information package $(basename "$ddeb")"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package depends on: $depends"
for library in libqt6gui6 libqt6widgets6 libjack libsystemd0 librtmidi; do
  grep -q "$library" <<<"$depends" || fail "the package's dependencies lack $library (dpkg-shlibdeps)"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "recommends: $recommends; suggests: $(dpkg-deb -f "$deb" Suggests)"
for server in jackd2 pipewire-jack; do
  ! grep -qE "(^|[ ,|])$server([ ,(]|\$)" <<<"$depends, $recommends" ||
    fail "the package depends on or recommends the JACK server $server"
done
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "the package has no extended description"
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
scripts=$(grep -E 'inst$|rm$' <<<"$control" || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"
installed=$(dpkg-deb -f "$deb" Installed-Size)
echo "installed size: $installed KiB, package $(stat -c %s "$deb") bytes"
if [ "$kind" = release ]; then
  [ "$installed" -lt "$max_installed_kib" ] || fail "the package installs $installed KiB"

  # lintian: no error, no warning; the infos and pedantic notes are listed.
  lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" \
    > "$scratch/lintian" 2>"$scratch/lintian-errors" || true
  grep -v 'running with root privileges' "$scratch/lintian-errors" >&2 || true
  sed 's/^/lintian: /' "$scratch/lintian"
  ! grep -qE '^[EW]: ' "$scratch/lintian" || fail "lintian reports errors or warnings"
  if [ -s "$scratch/lintian-errors" ] && grep -qv 'running with root privileges' "$scratch/lintian-errors"; then
    fail "lintian did not run: $(cat "$scratch/lintian-errors")"
  fi
else
  echo "skipped: lintian and the size limit, for a development build's package (not the one users get)"
fi

dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr" "the Debian package"

# The package's editor in a window on a virtual X display of its own: the window
# carries the icon at every size of the icon theme (_NET_WM_ICON: width, height and
# pixels of each in turn), and its class is the desktop entry's StartupWMClass, by which
# X11 desktops give it the entry's name and icon. (A sanitizer build's editor is not
# run on X: the window system's libraries keep memory to the end.)
if [ "$kind" = release ]; then
  display=120
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 50 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  JACK_NO_START_SERVER=1 DBUS_SYSTEM_BUS_ADDRESS="unix:path=$scratch/no-bus" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" QT_QPA_PLATFORM=xcb \
    "$scratch/root/usr/bin/mirel-editor" >"$scratch/editor.log" 2>&1 &
  editor=$!
  pids+=("$editor")
  window=
  find_window() {
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Mirel Editor": ("mirel-editor" .*/\1/p' | head -n 1)
    [ -n "$window" ]
  }
  wait_for 150 find_window || fail "the editor's window did not appear"
  class=$(sed -n 's/^StartupWMClass=//p' "$scratch/root/usr/share/applications/$app_id.desktop")
  windowClass=$(xprop -id "$window" WM_CLASS)
  [[ $windowClass == "WM_CLASS(STRING) = \"$class\", "* ]] ||
    fail "the window's class is \"$windowClass\", the desktop entry's $class"
  icons=$(xprop -len 10000000 -id "$window" -notype 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //' | tr ',' '\n' |
    awk '{ v[++n] = $1 + 0 } END { for (i = 1; i + 1 <= n; i += 2 + v[i] * v[i + 1]) print v[i] "x" v[i + 1] }')
  for size in 16 24 32 48 64 128 256; do
    grep -qx "${size}x$size" <<<"$icons" || fail "the window has no ${size}x${size} icon (it has ${icons//$'\n'/ })"
  done
  kill -TERM "$editor"
  status=0
  wait "$editor" || status=$?
  [ "$status" = 0 ] || fail "the editor ended with $status after SIGTERM"
  echo "ok: the window's icon and class"
fi

# The debug information package holds each stripped file's debug information by its
# build id, where gdb looks for it (at least as large as the debug information of the
# unstripped file in the build, which the sizes of the listing tell without unpacking).
listing=$(dpkg-deb -c "$ddeb")
for elf in "${programs[@]/#/usr/bin/}" usr/lib/mirel-editor/libferry.so usr/lib/mirel-editor/libvigil.so; do
  id=$(readelf -n "$scratch/root/$elf" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  [ -n "$id" ] || fail "$elf has no build id"
  size=$(awk -v path="./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" '$6 == path { print $3 }' <<<"$listing")
  [ -n "$size" ] || fail "no debug information for $elf (build id $id)"
  built="$build/bin/${elf##*/}"
  [[ $elf == *.so ]] && built="$build/lib/mirel-editor/${elf##*/}"
  sections=$(readelf -S -W "$built")
  debug_info=$(sed -E 's/^ *\[ *[0-9]+\]//' <<<"$sections" | awk '$1 == ".debug_info" { print $5 }')
  [ -n "$debug_info" ] && [ "$size" -ge $((16#$debug_info)) ] ||
    fail "the debug information of $elf is $size bytes, its .debug_info alone ${debug_info:-none}"
done
echo "ok: the debug information package"
