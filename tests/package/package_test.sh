#!/usr/bin/env bash
# The Debian package as installed: unpacked into a temporary root (dpkg -x, no system install,
# no root needed), its programs run from the installed paths, its desktop files, metainfo, man
# pages and completion checked, and lintian run on it.
#   tests/package/package_test.sh build/pevo_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg -x "$deb" "$root"
fail() { echo "package test: $*" >&2; exit 1; }

# Dependencies: the libraries dpkg-shlibdeps found and the plugins loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6core6 libqt6widgets6 libzip4 libxml2 libqt6sql6-sqlite libqt6sql6-ibase libqt6sql6-psql qt6-qpa-plugins \
  firebird3.0-server-core fonts-liberation; do
  [[ $depends == *"$p"* ]] || fail "Depends lacks $p: $depends"
done

# The layout: programs and the loader library side by side, links in /usr/bin.
for p in pevo32 pevo-cli pevo-viewer pevo-mendora pevo-relocar pevo-morphel; do
  [ -L "$root/usr/bin/$p" ] || fail "/usr/bin/$p is no link"
  [ -x "$root/usr/bin/$p" ] || fail "/usr/bin/$p does not lead to a program"
  [ -f "$root/usr/share/man/man1/$p.1.gz" ] || fail "no man page for $p"
  readelf -d "$(realpath "$root/usr/bin/$p")" | grep -qiE 'rpath|runpath' && fail "$p keeps a build path"
done
[ -f "$root/usr/libexec/pevo/libCommonKesto.so" ] || fail "libCommonKesto.so is not beside the programs"
for size in 16 24 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/pevo.png" ] || fail "no ${size}px icon"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/pevo.svg" ] || fail "no scalable icon"
[ -f "$root/usr/share/bash-completion/completions/pevo-cli" ] || fail "no bash completion"
bash -n "$root/usr/share/bash-completion/completions/pevo-cli"

desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null
for page in "$root"/usr/share/man/man1/*.1.gz; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man page $(basename "$page"): $out"
done

# The installed programs at work, on a program home and configuration folder of their own.
export PEVO_HOME=$work/home PEVO_CONFIG_DIR=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen
for p in pevo32 pevo-cli pevo-viewer pevo-mendora pevo-relocar pevo-morphel; do
  "$root/usr/bin/$p" --help | grep -q "^usage: $p" || fail "$p --help"
  "$root/usr/bin/$p" --version | grep -q "^$p " || fail "$p --version"
done
cli=$root/usr/bin/pevo-cli
"$cli" init-data "$work/data" >/dev/null
"$cli" load-inspection-xml "$root/usr/share/pevo/examples/Dravik_data.xml" >/dev/null
"$cli" import-inspection DRV2026000001 --data "$work/data" >/dev/null
"$cli" calc DRV2026000001 --data "$work/data" | grep -q '"ProposedTotal"' || fail "calc printed no results"

# lintian: no error or warning (its informational notes are in docs/packaging.md).
lintian --fail-on error,warning "$deb"
echo "The package installs and works: $(basename "$deb")"
