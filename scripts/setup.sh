#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Idempotent.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git python3 clang-format
  # the fuzz targets (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
  clang libclang-rt-14-dev
  # toolkit
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libxkbcommon-dev libxcb1-dev
  # PDF core and the libraries it links
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libfreetype-dev libharfbuzz-dev libicu-dev libjpeg-dev libpng-dev libtiff-dev
  liblcms2-dev libleptonica-dev libgif-dev zlib1g-dev libdeflate-dev libqpdf-dev
  # other platform services
  libssl-dev libcups2-dev libarchive-dev libpugixml-dev libcurl4-openssl-dev
  libfontconfig-dev fonts-dejavu-core
  # Type 1 fonts the font subsetters are tested with
  fonts-urw-base35
  # spell checking and its English dictionary
  libhunspell-dev hunspell-en-us
  # the tool pane's icons (freedesktop icon names)
  adwaita-icon-theme
  # tests
  libgtest-dev libgmock-dev qpdf poppler-utils libnss3-tools openssl
  # folder ACLs (setfacl, getfacl) for the team-folder saving tests
  acl
  # a FUSE pass-through the writer's tests start, refusing rename over a name, chmod, chown, xattrs
  python3-fusepy fuse3
  # a private print server and its queue tools for the printing tests
  cups-daemon cups-client cups-filters
  # other renderers the interoperability checks compare with
  mupdf-tools ghostscript
  # the 16-bit TIFFs of each compression the image tests make, and cairo pages (rsvg-convert)
  imagemagick librsvg2-bin
  # a small CJK font for the printed-text tests
  fonts-wqy-microhei
  # the office documents the creation library converts (LibreOffice, headless), and the peer
  # of its image benchmark
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui img2pdf
  # the signature attack corpus: incremental updates and a font changed by outside tools
  python3-pikepdf python3-fonttools
  # groff's own PDF output and cairo's (through rsvg-convert): producers other than TeX for the
  # printed-text tests
  groff librsvg2-bin
  # a scan with a recognised text layer (invisible text) for the printed-text tests
  tesseract-ocr tesseract-ocr-eng
  # ocrmypdf's text layer over a scan (a form drawn on the page) for the content edit tests
  ocrmypdf
  # Word documents made by pandoc for the page-text tests
  pandoc
  # pages of pdfTeX, pango (pango-view: right-to-left and Devanagari lines too) and enscript
  # (through ps2pdf) for the content edit and page-text tests
  texlive-latex-base pango1.0-tools enscript
  # wkhtmltopdf pages (a picture under a page-sized clip) for the content edit journeys
  wkhtmltopdf
  # web pages as a browser prints them (Skia's PDF: Type 3 fonts, translucent blocks, shadows,
  # gradients with stop opacity) for the printer's tests
  chromium
  # reportlab's pages (fonts, spacing, columns, unshaped right-to-left strings) for the page text
  python3-reportlab
  # pictures as cameras and scanners make them for the image-route tests: Pillow (orientation,
  # density, 16 bits, ICC profiles, animated GIFs), tiffcp (multi-page TIFFs), exiftool
  python3-pil libtiff-tools libimage-exiftool-perl
  # revocation data dated ahead of now (a CRL, OCSP responses) for the signature revocation tests
  python3-cryptography
  # looking at the program
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The fonts a desktop installs, unpacked privately for the tests that run on them
# (scripts/test-desktop-fonts.sh); never installed system-wide.
bash "$(dirname "$0")/desktop-fonts.sh" >/dev/null

# pyHanko, which the signature tests use to make signed files and as the judge of their verdicts,
# in a private virtual environment (tests/security/pyhanko.h finds it, or $QX_PYHANKO), when its
# offline installer lies beside the repository (shared/tools/pyhanko); the tests skip without it.
repo=$(cd "$(dirname "$0")/.." && pwd)
# The repository's parent, or that of the main checkout for a git worktree.
main=$(dirname "$(cd "$repo" && git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || echo "$repo/.git")")
for pyhanko_installer in "$repo/../shared/tools/pyhanko/install.sh" "$main/../shared/tools/pyhanko/install.sh"; do
  if [ -f "$pyhanko_installer" ]; then
    bash "$pyhanko_installer" "${QX_PYHANKO:-${XDG_CACHE_HOME:-$HOME/.cache}/quorixpdf-pyhanko}"
    break
  fi
done
