#!/usr/bin/env bash
# The editor installed as a desktop program: `cmake --install` into a scratch prefix and
# the Debian package unpacked into a scratch root both run `mirel-editor --version`,
# `mirel-sim --help` and `mirel-cli --version`, hold the plug-ins where the editor and
# mirel-cli look for them, and carry a desktop entry and AppStream metainfo that validate.
#   install_test.sh <build dir>
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() {  # <prefix> <what>
  local prefix=$1 what=$2
  local version help simHelp
  version=$("$prefix/bin/mirel-editor" --version) || fail "$what: mirel-editor --version"
  help=$("$prefix/bin/mirel-editor" --help) || fail "$what: mirel-editor --help"
  simHelp=$("$prefix/bin/mirel-sim" --help) || fail "$what: mirel-sim --help"
  echo "$what: $version"
  [[ $version == "Mirel Editor "[0-9]* ]] || fail "$what: mirel-editor --version says $version"
  [[ $help == *--version* ]] || fail "$what: mirel-editor --help"
  [[ $simHelp == *"Usage: mirel-sim"* ]] || fail "$what: mirel-sim --help"
  [[ $("$prefix/bin/mirel-cli" --version) == "mirel-cli "[0-9]* ]] || fail "$what: mirel-cli --version"
  # mirel-cli loads the editor's plug-ins from the installed folder (no device here:
  # it ends with 3 after its time-out, and starts no JACK server of its own).
  local cliStatus=0 cliLog
  cliLog=$(mktemp "$scratch/cli-XXXXXX.log")
  JACK_NO_START_SERVER=1 "$prefix/bin/mirel-cli" info --timeout 0.5 --log "$cliLog" 2>/dev/null || cliStatus=$?
  [ "$cliStatus" = 3 ] || fail "$what: mirel-cli info without a device ended with $cliStatus, not 3"
  ! grep -q "Failed to load plug-in" "$cliLog" || fail "$what: mirel-cli: $(cat "$cliLog")"
  grep -q "Loaded plug-in" "$cliLog" || fail "$what: mirel-cli loaded no plug-in"
  for plugin in libferry.so libvigil.so; do
    [ -f "$prefix/lib/mirel-editor/$plugin" ] || fail "$what: no lib/mirel-editor/$plugin"
  done
  for size in 16 32 48 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/org.mireleditor.editor.png" ] ||
      fail "$what: no ${size}x${size} icon"
  done
  desktop-file-validate "$prefix/share/applications/org.mireleditor.editor.desktop" ||
    fail "$what: desktop entry"
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.mireleditor.editor.metainfo.xml" ||
    fail "$what: metainfo"
  echo "ok: $what"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "cmake --install"

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package depends on: $depends"
for library in libqt6widgets6 libjack libsystemd0 librtmidi qt6-qpa-plugins; do
  grep -q "$library" <<<"$depends" || fail "the package's dependencies lack $library (dpkg-shlibdeps)"
done
dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr" "the Debian package"
