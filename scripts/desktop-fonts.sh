#!/usr/bin/env bash
# Unpacks the fonts an ordinary desktop installs (Noto, Noto CJK and colour emoji, Liberation,
# Lohit, GNU FreeFont) into a private folder and writes a fontconfig file that adds them to the system's
# fonts, so that "Noto Sans" answers sans-serif as on a desktop; prints that file's path. Nothing is installed
# system-wide. Idempotent: the packages are fetched once.
set -euo pipefail
dir=${QX_DESKTOP_FONTS:-${XDG_CACHE_HOME:-$HOME/.cache}/quorixpdf-test-fonts}
packages=(fonts-noto-core fonts-noto-cjk fonts-liberation2 fonts-lohit-deva fonts-noto-color-emoji fonts-freefont-ttf)
# The marker names what was unpacked: a longer list unpacks again.
if [ ! -f "$dir/unpacked" ] || [ "$(cat "$dir/unpacked")" != "${packages[*]}" ]; then
  rm -rf "$dir/debs" "$dir/root"
  mkdir -p "$dir/debs"
  if ! (cd "$dir/debs" && apt-get download "${packages[@]}" >/dev/null 2>&1); then
    SUDO=""
    if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    (cd "$dir/debs" && apt-get download "${packages[@]}" >/dev/null 2>&1)
  fi
  for deb in "$dir"/debs/*.deb; do dpkg -x "$deb" "$dir/root"; done
  rm -rf "$dir/debs"
  echo "${packages[*]}" >"$dir/unpacked"
  fresh=-f
fi
conf="$dir/fonts.conf"
cat >"$conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$dir/root/usr/share/fonts</dir>
  <include ignore_missing="yes">$dir/root/usr/share/fontconfig/conf.avail/70-fonts-noto-cjk.conf</include>
</fontconfig>
CONF
# A fresh unpack rebuilds the cache: folders added below a cached one are not seen otherwise.
FONTCONFIG_FILE="$conf" fc-cache ${fresh:-} >/dev/null 2>&1 || true
if ! FONTCONFIG_FILE="$conf" fc-match -f '%{family[0]}' sans-serif | grep -qx 'Noto Sans'; then
  echo "desktop-fonts: Noto Sans does not answer sans-serif under $conf" >&2
  exit 1
fi
echo "$conf"
