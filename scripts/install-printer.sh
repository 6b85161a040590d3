#!/usr/bin/env bash
# Installs the virtual PDF printer "QuorixPDF Printer" on the system's CUPS (run as root):
# the backend quorixpdf (mode 0700, so that cupsd runs it as root and it becomes the job's
# user), the driver library libqel_pnx_drv.so, the picture filter quorixpdf-jpeg (a picture whose
# header states a size past the program's limits refused at once; a JPEG's own bytes on a page
# placed as imagetopdf places it, other pictures through imagetopdf), the PDF filter quorixpdf-pages (a job asking for
# page ranges, n-up, paper, orientation or copies goes through the system's pdftopdf), the
# "quorixpdf" policy (jobs only from users the server knows), a PPD, the queue QuorixPDF_Printer
# and the per-user agent qel_pnx_agent (status dialog, opening the finished file) with its
# autostart entry. --remove takes all of it away.
# --ppd, --filter and --autostart write the PPD, the PDF filter or the agent's autostart entry to
# standard output and change nothing.
#
#   sudo scripts/install-printer.sh [--remove] [build folder]
set -euo pipefail

QUEUE="QuorixPDF_Printer"
LIBDIR="/usr/local/lib/quorixpdf"
POLICY_BEGIN="# QuorixPDF Printer policy: begin"
POLICY_END="# QuorixPDF Printer policy: end"
AGENT="/usr/local/bin/qel_pnx_agent"
AUTOSTART="/etc/xdg/autostart/qel_pnx_agent.desktop"
FILTER="quorixpdf-pages"
JPEG_FILTER="quorixpdf-jpeg"

autostart() {
  cat <<DESKTOP
[Desktop Entry]
Type=Application
Name=QuorixPDF Printer status
Exec=$AGENT
NoDisplay=true
X-GNOME-Autostart-enabled=true
DESKTOP
}

# The queue's filter (job user title copies options [file]): a job that asks for page layout goes
# through the system's pdftopdf, as on every other queue; any other PDF reaches the backend
# unchanged, each page at its own size (pdftopdf puts every page on one paper). Pictures (JPEG,
# PNG, TIFF...) come from the picture filter as its PDF or imagetopdf's, in colour and placed on
# the page, never through a raster. A job asking for grey (ColorModel Gray) goes through Ghostscript's PDF writer.
pdf_filter() {
  cat <<'FILTER'
#!/bin/sh
set -f
layout=no
case "${4:-1}" in
  ''|*[!0-9]*|0|1) ;;
  *) layout=yes ;;
esac
grey=no
for option in $5; do
  # The server names number-up=1 in every job.
  [ "$option" = number-up=1 ] && continue
  case "$option" in
    ColorModel=Gray|print-color-mode=monochrome) grey=yes; continue ;;
  esac
  case "${option%%=*}" in
    page-ranges|page-set|number-up|number-up-layout|page-border|media|PageSize|PageRegion|\
    orientation-requested|landscape|fit-to-page|fitplot|print-scaling|mirror|MirrorPrint|\
    outputorder|output-order|OutputOrder|page-left|page-right|page-top|page-bottom|booklet)
      layout=yes ;;
  esac
done
if [ "$grey" = yes ]; then
  # Ghostscript's PDF writer turns every colour to grey and keeps the pages' vectors and sizes.
  grey() {
    exec gs -q -dSAFER -dNOPAUSE -dBATCH -sstdout=%stderr -sDEVICE=pdfwrite \
      -sColorConversionStrategy=Gray -dProcessColorModel=/DeviceGray -dAutoRotatePages=/None \
      -sOutputFile=%stdout "$1"
  }
  if [ "$layout" = yes ]; then
    "${CUPS_SERVERBIN:-/usr/lib/cups}/filter/pdftopdf" "$@" | grey -
    exit $?
  fi
  grey "${6:--}"
fi
if [ "$layout" = yes ]; then
  exec "${CUPS_SERVERBIN:-/usr/lib/cups}/filter/pdftopdf" "$@"
fi
if [ -n "$6" ]; then
  exec cat -- "$6"
fi
exec cat
FILTER
}

ppd() {
  cat <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QXPDF.PPD"
*Manufacturer: "QuorixSoft"
*Product: "(QuorixPDF Printer)"
*ModelName: "QuorixPDF Printer"
*ShortNickName: "QuorixPDF Printer"
*NickName: "QuorixPDF Printer Driver"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsManualCopies: True
*cupsFilter2: "application/pdf application/pdf 0 quorixpdf-pages"
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 quorixpdf-pages"
*cupsFilter2: "image/jpeg application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/gif application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/png application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/tiff application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-bitmap application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-photocd application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-portable-anymap application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-portable-bitmap application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-portable-graymap application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-portable-pixmap application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-sgi-rgb application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-sun-raster application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-xbitmap application/pdf 0 quorixpdf-jpeg"
*cupsFilter2: "image/x-xpixmap application/pdf 0 quorixpdf-jpeg"
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel RGB/Color: "<</cupsColorSpace 1/cupsColorOrder 0/cupsBitsPerColor 8>>setpagedevice"
*ColorModel Gray/Grayscale: "<</cupsColorSpace 18/cupsColorOrder 0/cupsBitsPerColor 8>>setpagedevice"
*CloseUI: *ColorModel
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize Legal/Legal: "<</PageSize[612 1008]>>setpagedevice"
*PageSize A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion Legal/Legal: "<</PageSize[612 1008]>>setpagedevice"
*PageRegion A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/Letter: "0 0 612 792"
*ImageableArea Legal/Legal: "0 0 612 1008"
*ImageableArea A3/A3: "0 0 842 1191"
*ImageableArea A5/A5: "0 0 420 595"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*PaperDimension Legal/Legal: "612 1008"
*PaperDimension A3/A3: "842 1191"
*PaperDimension A5/A5: "420 595"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 dpi: ""
*CloseUI: *Resolution
PPD
}

policy() {
  cat <<POLICY
$POLICY_BEGIN
<Policy quorixpdf>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>
    AuthType Default
    Require valid-user
    Order deny,allow
  </Limit>
  <Limit Cancel-Job CUPS-Authenticate-Job Hold-Job Release-Job Restart-Job Set-Job-Attributes>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
$POLICY_END
POLICY
}

remove_policy() {
  local conf="$1"
  if grep -qF "$POLICY_BEGIN" "$conf"; then
    sed -i "/^$POLICY_BEGIN\$/,/^$POLICY_END\$/d" "$conf"
  fi
}

case "${1:-}" in
  --ppd)
    ppd
    exit 0
    ;;
  --filter)
    pdf_filter
    exit 0
    ;;
  --autostart)
    autostart
    exit 0
    ;;
esac

if [ "$(id -u)" != "0" ]; then
  echo "install-printer.sh: run as root (sudo)" >&2
  exit 1
fi

SERVERBIN="$(cups-config --serverbin)"
SERVERROOT="$(cups-config --serverroot)"
CONF="$SERVERROOT/cupsd.conf"
BACKEND="$SERVERBIN/backend/quorixpdf"

if [ "${1:-}" = "--remove" ]; then
  lpadmin -x "$QUEUE" 2>/dev/null || true
  rm -f "$BACKEND" "$SERVERBIN/filter/$FILTER" "$SERVERBIN/filter/$JPEG_FILTER" "$AGENT" "$AUTOSTART"
  rm -rf "$LIBDIR"
  if [ -f "$CONF" ]; then
    remove_policy "$CONF"
  fi
  systemctl restart cups 2>/dev/null || service cups restart 2>/dev/null || true
  echo "QuorixPDF Printer removed"
  exit 0
fi

BUILD="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
for f in "$BUILD/bin/quorixpdf" "$BUILD/bin/$JPEG_FILTER" "$BUILD/lib/libqel_pnx_drv.so" \
  "$BUILD/bin/qel_pnx_agent"; do
  if [ ! -f "$f" ]; then
    echo "install-printer.sh: $f is missing; build the targets quorixpdf, quorixpdf-jpeg, qel_pnx_drv and qel_pnx_agent" >&2
    exit 1
  fi
done

install -d -m 0755 "$LIBDIR"
install -m 0644 "$BUILD/lib/libqel_pnx_drv.so" "$LIBDIR/libqel_pnx_drv.so"
install -m 0700 -o root -g root "$BUILD/bin/quorixpdf" "$BACKEND"
FILTERFILE="$(mktemp)"
pdf_filter > "$FILTERFILE"
install -m 0755 -o root -g root "$FILTERFILE" "$SERVERBIN/filter/$FILTER"
rm -f "$FILTERFILE"
install -m 0755 -o root -g root "$BUILD/bin/$JPEG_FILTER" "$SERVERBIN/filter/$JPEG_FILTER"
install -m 0755 "$BUILD/bin/qel_pnx_agent" "$AGENT"
install -d -m 0755 "$(dirname "$AUTOSTART")"
autostart > "$AUTOSTART"
chmod 0644 "$AUTOSTART"

remove_policy "$CONF"
policy >> "$CONF"
systemctl restart cups 2>/dev/null || service cups restart 2>/dev/null || true
# The server answers once it is back.
for _ in $(seq 1 50); do
  lpstat -r >/dev/null 2>&1 && break
  sleep 0.2
done

PPDFILE="$(mktemp)"
trap 'rm -f "$PPDFILE"' EXIT
ppd > "$PPDFILE"
lpadmin -p "$QUEUE" -D "QuorixPDF Printer" -E -v quorixpdf:/ -P "$PPDFILE" \
  -o printer-error-policy=abort-job -o printer-is-shared=false -o printer-op-policy=quorixpdf
echo "QuorixPDF Printer installed: lp -d $QUEUE file.ps writes ~/Documents/QuorixPDF/Untitled1.pdf"
