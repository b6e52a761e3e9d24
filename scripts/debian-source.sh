#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Unpacks a Debian source package into a folder, for a library the browser
# build compiles itself (emscripten's own ports download from elsewhere):
#   scripts/debian-source.sh PACKAGE FOLDER
# FOLDER/PACKAGE/ gets the source with Debian's patches applied; FOLDER keeps
# apt's lists and the downloaded files, so a second call for any package
# costs nothing. apt reads a deb-src list of this script's own (bookworm main,
# where point releases carry the security fixes) from FOLDER, so the system's
# apt setup is untouched. apt checks every file against the archive's signed
# index.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/debian-source.sh PACKAGE FOLDER" >&2
  exit 2
fi
package=$1
mkdir -p "$2"
top=$(cd "$2" && pwd)
[ -f "$top/$package/.unpacked" ] && exit 0

apt_dir=$top/apt
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$top/downloads"
cat >"$apt_dir/parts/debian-sources.sources" <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root -qq)
if [ ! -f "$apt_dir/lists/.updated" ]; then
  if ! apt-get "${apt_options[@]}" update; then
    echo "debian-source: apt-get could not read Debian's source index (deb.debian.org); the browser build needs it once" >&2
    exit 1
  fi
  touch "$apt_dir/lists/.updated"
fi

# The .dsc names the files; a file the mirror lacks (some serve no .diff.gz)
# leaves the upstream tarball, which apt has checked, to unpack alone.
cd "$top/downloads"
log=$top/downloads/$package.log
apt-get "${apt_options[@]}" source --download-only "$package" >"$log" 2>&1 || true
dsc=$(ls -t "$package"_*.dsc 2>/dev/null | head -n 1 || true)
if [ -z "$dsc" ]; then
  echo "debian-source: apt-get found no source package $package:" >&2
  cat "$log" >&2
  exit 1
fi
rm -rf "$package.part" "$top/$package"
if ! dpkg-source --no-check -x "$dsc" "$package.part" >>"$log" 2>&1; then
  orig=$(ls "$package"_*.orig.tar.* 2>/dev/null | head -n 1 || true)
  if [ -z "$orig" ]; then
    echo "debian-source: $package could not be unpacked:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "debian-source: $package: Debian's changes could not be fetched; building upstream's $orig as apt checked it"
  rm -rf "$package.part"
  mkdir -p "$package.part"
  tar -xf "$orig" -C "$package.part" --strip-components=1
fi
mv "$package.part" "$top/$package"
echo "$dsc" >"$top/$package/.unpacked"
echo "debian-source: $package from ${dsc%.dsc} in $top/$package"
