#!/usr/bin/env bash
# A corpus run on real documents from many producers: installs a list of Debian documentation
# packages, gathers their PDFs and, for each, runs the program to its first page and the render,
# page-image and search benchmarks beside mutool, then prints one table. Not part of the tests.
#
# usage: bench/corpus-run.sh [--bin DIR] [--packages "PKG..."] [--files N] [--pages N]
#                            [--minutes M] [--word WORD] [--keep DIR] [FILE...]
#
#   --bin DIR     where QuorixPDF and the bench programs are (default build/bin)
#   --packages    the Debian packages whose PDFs to gather (default: the list below); FILE...
#                 given on the command line are taken as well, and alone when --packages ""
#   --files N     at most N files, spread evenly over the sizes (default 40)
#   --pages N     a file of more pages is cut to its first N with qpdf for the benchmarks (the
#                 program still opens the whole file; default 60)
#   --minutes M   stops starting new files after M minutes (default 20)
#   --word WORD   the word searched (default "the")
#   --keep DIR    keeps the gathered files and the page images there
#
# Columns: the file, its producer and pages (cut/all); "first" the exit status of the program
# started on the whole file under Xvfb and its time to the first page against
# `mutool draw -r 96 FILE 1`; "render" the whole-process time of qx_bench_render --render-only
# at 96 dpi against `mutool draw -r 96`; "images" qx_bench_page_images (PNG, 96 dpi) against
# `mutool draw -r 96 -o page%d.png`, with the number of pages whose pictures differ (more than
# 0.5 % of their pixels by more than 10 %, or another size); "search" qx_bench_search against
# `mutool draw -F txt | grep -c WORD`, with the matches found and those of MuPDF's own page search
# (fz_search_stext_page through `mutool run`). Ratios are ours over mutool's; "rc" columns are
# exit codes (124: timed out).
set -u
bin=build/bin
packages="python-reportlab-doc r-doc-pdf octave-doc asymptote-doc gnuplot-doc ghostscript-doc
  texlive-fonts-recommended-doc texlive-humanities-doc texlive-metapost-doc
  texlive-latex-recommended-doc debian-reference-en gnu-standards flex-doc sqlite3-doc"
maxFiles=40
maxPages=60
minutes=20
word=the
keep=
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --packages) packages=$2; shift 2 ;;
    --files) maxFiles=$2; shift 2 ;;
    --pages) maxPages=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --word) word=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) extra+=("$1"); shift ;;
  esac
done
bin=$(cd "$bin" && pwd) || exit 2
for p in QuorixPDF qx_bench_render qx_bench_page_images qx_bench_search; do
  [ -x "$bin/$p" ] || { echo "corpus-run: no $bin/$p (build first)" >&2; exit 2; }
done

# The tools and the documents come from Debian's packages (apt-get, idempotent).
need=()
for t in mutool:mupdf-tools qpdf:qpdf Xvfb:xvfb compare:imagemagick pdfinfo:poppler-utils; do
  command -v "${t%%:*}" >/dev/null || need+=("${t#*:}")
done
# shellcheck disable=SC2086
for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" \
    >/dev/null 2>&1 || echo "corpus-run: could not install all of ${need[*]}" >&2
fi

work=$(mktemp -d /tmp/qx-corpus.XXXX)
xvfb=
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
files=$work/files
[ -n "$keep" ] && { mkdir -p "$keep"; files=$keep; }
mkdir -p "$files" "$work/home"
chmod 700 "$work/home"

# Gathering: each package's PDFs (gzipped ones unpacked) under a name of their own.
gather() {  # source-path package
  local b
  b=$2--$(basename "$1" .gz | tr ' /' __)
  case $1 in *.gz) zcat "$1" >"$files/$b" 2>/dev/null ;; *) cp "$1" "$files/$b" ;; esac
  head -c 5 "$files/$b" | grep -q '%PDF-' || rm -f "$files/$b"
}
# shellcheck disable=SC2086
for p in $packages; do
  while IFS= read -r f; do
    [ -f "$f" ] && gather "$f" "$p"
  done < <(dpkg -L "$p" 2>/dev/null | grep -E '\.pdf(\.gz)?$')
done
for f in "${extra[@]}"; do gather "$f" local; done
# At most --files of them, spread evenly over the sizes, the smallest first.
mapfile -t sized < <(ls -Sr "$files"/*.pdf 2>/dev/null)
[ ${#sized[@]} -gt 0 ] || { echo "corpus-run: no PDF found" >&2; exit 1; }
list=()
count=$(( ${#sized[@]} < maxFiles ? ${#sized[@]} : maxFiles ))
for i in $(seq 0 $(( count - 1 ))); do
  [ "$count" -gt 1 ] && k=$(( i * (${#sized[@]} - 1) / (count - 1) )) || k=0
  list+=("${sized[$k]}")
done
echo "$(( ${#sized[@]} )) PDF files gathered from: $(echo $packages) ${extra[*]}; $count taken"

for n in $(seq 90 130); do [ -e /tmp/.X$n-lock ] || { disp=:$n; break; }; done
Xvfb "$disp" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
export DISPLAY=$disp
sleep 1

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# Runs a command, its output in $out, its status in $rc and its wall time in $took (ms).
timed() {
  local t0
  t0=$(now)
  out=$(timeout 120 "$@" 2>&1)
  rc=$?
  took=$(ms "$t0" "$(now)")
}

cat >"$work/search.js" <<'EOF'
var doc = new Document(scriptArgs[0]);
var n = 0;
for (var i = 0; i < doc.countPages(); ++i)
  n += doc.loadPage(i).search(scriptArgs[1]).length;
print(n);
EOF

printf '%-52s %-22s %9s | %-3s %6s %5s | %-3s %5s | %-3s %5s %5s | %-3s %6s %6s %5s\n' \
  file producer pages rc first ratio rc rendr rc image diff rc ours core ratio
start=$(now)
for f in "${list[@]}"; do
  if [ $(( ($(now) - start) / 60000000000 )) -ge "$minutes" ]; then
    echo "(stopped after $minutes minutes)"
    break
  fi
  name=$(basename "$f" .pdf)
  all=$(qpdf --show-npages "$f" 2>/dev/null || echo 0)
  producer=$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Producer: *//p' | cut -c1-22)
  bench=$f
  if [ "$all" -gt "$maxPages" ]; then
    bench=$work/cut.pdf
    qpdf --empty --pages "$f" "1-$maxPages" -- "$bench" 2>/dev/null || bench=$f
  fi
  pages=$(qpdf --show-npages "$bench" 2>/dev/null || echo "$all")

  # The program to its first page, the whole file, against mutool's first page.
  t0=$(now)
  o=$(HOME=$work/home XDG_RUNTIME_DIR=$work/home QX_BENCH_FIRST_PAGE=$(now) \
    timeout 60 "$bin/QuorixPDF" "$f" 2>/dev/null)
  frc=$?
  first=$(sed -n 's/.*after \([0-9.]*\) ms.*/\1/p' <<<"$o" | head -1)
  timed mutool draw -q -r 96 -o /dev/null "$f" 1
  firstRatio=$(ratio "${first:-0}" "$took")

  timed "$bin/qx_bench_render" "$bench" --dpi 96 --render-only
  rrc=$rc; ours=$took
  timed mutool draw -q -r 96 "$bench"
  renderRatio=$(ratio "$ours" "$took")

  rm -rf "$work/q" "$work/m"; mkdir -p "$work/q" "$work/m"
  timed "$bin/qx_bench_page_images" "$bench" 3 "$work/q"
  irc=$rc; ours=$took
  timed mutool draw -q -r 96 -o "$work/m/page%d.png" "$bench"
  imageRatio=$(ratio "$ours" "$took")
  diff=0
  for p in $(seq "$pages"); do
    a=$work/q/page_Page$p.png; b=$work/m/page$p.png
    if [ ! -f "$a" ] || [ ! -f "$b" ]; then diff=$((diff + 1)); continue; fi
    # A page box rounded to whole pixels the other way makes one picture a pixel larger:
    # both are compared over their common area; a larger difference in size counts.
    read -r wa ha < <(identify -format '%w %h' "$a" 2>/dev/null)
    read -r wb hb < <(identify -format '%w %h' "$b" 2>/dev/null)
    if [ -z "${wa:-}" ] || [ -z "${wb:-}" ] || [ $(( (wa - wb) * (wa - wb) )) -gt 1 ] ||
      [ $(( (ha - hb) * (ha - hb) )) -gt 1 ]; then
      diff=$((diff + 1)); continue
    fi
    w=$(( wa < wb ? wa : wb )); h=$(( ha < hb ? ha : hb )); total=$(( w * h ))
    convert "$a" -crop "${w}x${h}+0+0" +repage "$work/a.png"
    convert "$b" -crop "${w}x${h}+0+0" +repage "$work/b.png"
    ae=$(compare -metric AE -fuzz 10% "$work/a.png" "$work/b.png" null: 2>&1 >/dev/null)
    case $ae in
      ''|*[!0-9.e+]*) diff=$((diff + 1)) ;;  # sizes differ, or no picture
      *) awk -v ae="$ae" -v t="$total" 'BEGIN { exit !(t > 0 && ae > t * 0.005) }' &&
           diff=$((diff + 1)) ;;
    esac
  done
  [ -n "$keep" ] && { mkdir -p "$keep/images/$name"; mv "$work/q" "$work/m" "$keep/images/$name/"; }

  timed "$bin/qx_bench_search" "$bench" "$word"
  src=$rc; ours=$took
  found=$(sed -n 's/^search *\([0-9]*\) matches.*/\1/p' <<<"$out" | head -1)
  timed sh -c "mutool draw -q -F txt -o - '$bench' | grep -c '$word'"
  searchRatio=$(ratio "$ours" "$took")
  core=$(timeout 300 mutool run "$work/search.js" "$bench" "$word" 2>/dev/null | tail -1)

  printf '%-52s %-22s %4s/%-4s | %-3s %6s %5s | %-3s %5s | %-3s %5s %5s | %-3s %6s %6s %5s\n' \
    "$(cut -c1-52 <<<"$name")" "${producer:--}" "$pages" "$all" "$frc" "${first:--}" \
    "$firstRatio" "$rrc" "$renderRatio" "$irc" "$imageRatio" "$diff" "$src" "${found:--}" \
    "${core:--}" "$searchRatio"
done
