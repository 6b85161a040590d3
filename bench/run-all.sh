#!/usr/bin/env bash
# Runs every benchmark against its peer and prints one table: job, ours, peer, ratio, target, met.
#
# usage: bench/run-all.sh [-n RUNS] [--bin DIR] [--only REGEX] [FILE...]
#
#   -n RUNS      runs of each side, ours and the peer's in turn (default 7); the table shows the
#                medians, and the min-max of ours
#   --bin DIR    where the bench programs and QuorixPDF are (default build/bin)
#   --only REGEX rows whose job matches REGEX
#   FILE...      PDF files for the rows on real files (default: the three largest PDFs under
#                /usr/share/doc, unpacked, and a 516-page and a 1611-page file made from them with
#                qpdf); the program's start-up and memory use those of 500 pages or more
#
# Peers: mutool 1.21 (mupdf-tools), the MuPDF X11 viewer (package mupdf), qpdf. Rows whose peer
# runs in the same process (the core alone, pugixml alone) print it as the bench measures it;
# rows without a peer print their stated target. The program's start-up runs under Xvfb.
# Times are whole processes unless the job says otherwise. The machine may be shared: the runs
# are interleaved so that the ratio holds when its speed drifts; read a wide min-max as noise.
set -u
runs=7
bin=build/bin
only=.
files=()
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) files+=("$1"); shift ;;
  esac
done
bin=$(cd "$bin" && pwd) || exit 2
# The peers come from Debian's packages (apt-get, idempotent).
peers=()
for t in mutool:mupdf-tools mupdf-x11:mupdf qpdf:qpdf Xvfb:xvfb xdotool:xdotool gs:ghostscript \
  python3:python3; do
  command -v "${t%%:*}" >/dev/null || peers+=("${t#*:}")
done
[ -x /usr/bin/time ] || peers+=(time)
if [ ${#peers[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${peers[@]}" \
    >/dev/null 2>&1 || echo "run-all: could not install ${peers[*]}; their rows show no peer" >&2
fi
work=$(mktemp -d /tmp/qx-run-all.XXXX)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
xvfb=

if [ ${#files[@]} -eq 0 ]; then
  mkdir -p "$work/files"
  while IFS= read -r f; do
    b=$(basename "$f" .gz | tr ' ' _)
    case $f in *.gz) zcat "$f" >"$work/files/$b" ;; *) cp "$f" "$work/files/$b" ;; esac
    qpdf --check "$work/files/$b" >/dev/null 2>&1 || [ $? -eq 3 ] || rm -f "$work/files/$b"
  done < <(find /usr/share/doc -name '*.pdf' -o -name '*.pdf.gz' 2>/dev/null | sort)
  mapfile -t files < <(ls -S "$work/files"/*.pdf 2>/dev/null | head -3)
  if [ ${#files[@]} -ge 2 ]; then
    big=${files[0]}
    n=$(qpdf --show-npages "$big")
    reps=$(( 1611 / n ))
    args=(); for _ in $(seq "$reps"); do args+=("$big"); done
    rest=$(( 1611 - reps * n ))
    [ "$rest" -gt 0 ] && args+=("${files[1]}" "1-$rest")
    qpdf --empty --pages "${args[@]}" -- "$work/p1611.pdf" 2>/dev/null
    [ "$n" -lt 516 ] && [ $(( 516 - n )) -le "$n" ] &&
      qpdf --empty --pages "$big" "$big" "1-$(( 516 - n ))" -- "$work/p516.pdf" 2>/dev/null
  fi
fi
long=()
for f in "$work/p1611.pdf" "$work/p516.pdf"; do [ -f "$f" ] && long+=("$f"); done
# Given files: those of 500 pages or more are the long ones.
[ ${#long[@]} -eq 0 ] && for f in "${files[@]}"; do
  [ "$(qpdf --show-npages "$f" 2>/dev/null || echo 0)" -ge 500 ] && long+=("$f")
done
[ ${#long[@]} -eq 0 ] && long=("${files[0]}")

# ---- statistics

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
minmax() { sort -g | awk 'NR==1{a=$1} {b=$1} END {printf "%s-%s", a, b}'; }
now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f\n", (b-a)/1e6}'; }

printf '%-58s %12s %12s %7s %9s %4s\n' job ours peer ratio target met
row() {  # job ours-values-file peer-values-file target unit
  local job=$1 a=$2 b=$3 target=$4 unit=$5 ours peer ratio met range
  ours=$(median <"$a"); range=$(minmax <"$a")
  if [ -s "$b" ]; then
    peer=$(median <"$b")
    ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN {if (b > 0) printf "%.2f", a/b; else print "-"}')
    met=$(awk -v r="$ratio" -v t="$target" 'BEGIN {print (r != "-" && r <= t) ? "yes" : "NO"}')
    target="<=${target}x"
  else
    peer=-; ratio=-
    met=$(awk -v a="$ours" -v t="$target" 'BEGIN {print (a <= t) ? "yes" : "NO"}')
    target="<=${target}${unit}"
  fi
  printf '%-58s %12s %12s %7s %9s %4s\n' "$job" "$ours$unit" "$peer${peer:+$([ "$peer" = - ] || echo "$unit")}" \
    "$ratio" "$target" "$met"
  printf '%-58s %12s\n' "" "($range)"
}
want() { [[ $1 =~ $only ]]; }
# A section runs when the pattern matches its name or names it (as in a row's whole name).
section() { want "$1" || [[ $only == *"$1"* ]]; }

# Times `ours` and `peer` (each one string run by sh) in turn, `runs` times after a warm-up.
pair() {  # job target ours peer
  local job=$1 target=$2 i t0 t1
  want "$job" || return 0
  : >"$work/a"; : >"$work/b"
  sh -c "$3" >/dev/null 2>&1; sh -c "$4" >/dev/null 2>&1
  for i in $(seq "$runs"); do
    t0=$(now); sh -c "$3" >/dev/null 2>&1; t1=$(now); ms "$t0" "$t1" >>"$work/a"
    t0=$(now); sh -c "$4" >/dev/null 2>&1; t1=$(now); ms "$t0" "$t1" >>"$work/b"
  done
  row "$job" "$work/a" "$work/b" "$target" " ms"
}

# Runs `cmd` `runs` times and takes a number from each output with the sed expression `pick`.
inproc() {  # job target unit cmd pick [peer-pick]
  local job=$1 target=$2 unit=$3 i out
  want "$job" || return 0
  : >"$work/a"; : >"$work/b"
  for i in $(seq "$runs"); do
    out=$(sh -c "$4" 2>&1)
    sed -n "$5" <<<"$out" | head -1 >>"$work/a"
    [ -n "${6:-}" ] && sed -n "$6" <<<"$out" | head -1 >>"$work/b"
  done
  row "$job" "$work/a" "$work/b" "$target" "$unit"
}

out=$work/out; mkdir -p "$out/q" "$out/m"
for f in "${files[@]}"; do
  name=$(basename "$f"); pages=$(qpdf --show-npages "$f" 2>/dev/null)
  pair "PNG export 150 dpi, $name ($pages p)" 1.0 \
    "rm -rf $out/q; $bin/qx_bench_export '$f' --out $out/q" \
    "rm -rf $out/m; mkdir -p $out/m; mutool draw -q -r 150 -o $out/m/out%d.png '$f'"
  if want "PNG size 150 dpi, $name"; then
    du -sb --apparent-size "$out/q" | cut -f1 >"$work/a"; du -sb --apparent-size "$out/m" | cut -f1 >"$work/b"
    row "PNG size 150 dpi, $name" "$work/a" "$work/b" 1.0 " B"
  fi
  pair "page images 96 dpi, $name" 1.0 \
    "$bin/qx_bench_page_images '$f' 3 $out/q" "mutool draw -q -r 96 -o $out/m/page%d.png '$f'"
  pair "render 150 dpi (whole process), $name" 1.0 \
    "$bin/qx_bench_render '$f' --dpi 150 --render-only" "mutool draw -q -r 150 '$f'"
  pair "print, vector path vs gs pdfwrite, $name" 1.0 \
    "$bin/qx_bench_print '$f' --vector" \
    "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=/dev/null '$f'"
  pair "print, 300 dpi image bands, $name" 1.0 \
    "$bin/qx_bench_print '$f' --image" "mutool draw -q -r 300 '$f'"
  if want "peak memory, print as 300 dpi image bands, $name"; then
    : >"$work/a"; : >"$work/b"
    for i in $(seq "$runs"); do
      /usr/bin/time -f %M -o "$work/t" "$bin/qx_bench_print" "$f" --image >/dev/null 2>&1
      awk '{printf "%.1f\n", $1/1024}' "$work/t" >>"$work/a"
      /usr/bin/time -f %M -o "$work/t" mutool draw -q -r 300 "$f" >/dev/null 2>&1
      awk '{printf "%.1f\n", $1/1024}' "$work/t" >>"$work/b"
    done
    row "peak memory, print as 300 dpi image bands, $name" "$work/a" "$work/b" 2.0 " MB"
  fi
  # The virtual printer: the CUPS backend and its driver on the file (the bench's own start
  # included) against Ghostscript's PDF writer, both writing their PDF.
  mkdir -p "$work/vp"
  pair "virtual printer vs gs pdfwrite, $name" 1.0 \
    "$bin/qx_bench_printer '$f' --alone --keep $work/vp/ours.pdf" \
    "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o $work/vp/gs.pdf '$f'"
  if want "virtual printer PDF size vs gs pdfwrite, $name"; then
    [ -f "$work/vp/ours.pdf" ] ||
      "$bin/qx_bench_printer" "$f" --alone --keep "$work/vp/ours.pdf" >/dev/null 2>&1
    [ -f "$work/vp/gs.pdf" ] || gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite \
      -o "$work/vp/gs.pdf" "$f" >/dev/null 2>&1
    stat -c %s "$work/vp/ours.pdf" >"$work/a" 2>/dev/null
    stat -c %s "$work/vp/gs.pdf" >"$work/b" 2>/dev/null
    row "virtual printer PDF size vs gs pdfwrite, $name" "$work/a" "$work/b" 1.5 " B"
  fi
  rm -f "$work/vp/ours.pdf" "$work/vp/gs.pdf"
  pair "search of a word, every page (whole process), $name" 1.0 \
    "$bin/qx_bench_search '$f' the" "mutool draw -q -F txt -o - '$f' | grep -c the"
  # Without -o mutool draws the page and encodes nothing.
  pair "bench start-up to first page, $name" 1.2 \
    "$bin/qx_bench_viewer '$f' --startup" "mutool draw -q -r 96 '$f' 1"
done

# ---- the real program against the MuPDF X11 viewer, under Xvfb
viewer=$(command -v mupdf-x11 || command -v mupdf)
tree_start_job() { echo "page tree $1: program start to first page shown, 50000 p vs 100 p"; }
tree_mem_job() { echo "page tree $1: resident memory at the first page, 50000 p vs 100 p"; }
tree_settled_job() { echo "page tree $1: resident memory once settled, 50000 p vs 100 p"; }
form_job="office form asking for appearances: program start to first page, vs without"
tree_jobs() { want "$(tree_start_job "$1")" || want "$(tree_mem_job "$1")" || want "$(tree_settled_job "$1")"; }
if section "program start" || section "resident" || section "10000 annotations" ||
  tree_jobs flat || tree_jobs balanced || want "$form_job"; then
  for n in $(seq 90 120); do [ -e /tmp/.X$n-lock ] || { disp=:$n; break; }; done
  Xvfb "$disp" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
  export DISPLAY=$disp
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  mkdir -p "$work/home"; chmod 700 "$work/home"
  ours_start() {  # file [program]: prints ms and resident kB, as the program tells them
    local o
    o=$(HOME=$work/home XDG_RUNTIME_DIR=$work/home QX_BENCH_FIRST_PAGE=$(now) \
      timeout 60 "$bin/${2:-QuorixPDF}" "$1" 2>/dev/null)
    sed -n 's/.*after \([0-9.]*\) ms.*VmRSS: \([0-9]*\) kB.*/\1 \2/p' <<<"$o"
  }
  ours_settled() {  # file: resident kB once the program has used no CPU time for a second
    local pid cpu last=- still=0 i
    HOME=$work/home XDG_RUNTIME_DIR=$work/home "$bin/QuorixPDF" "$1" >/dev/null 2>&1 & pid=$!
    for i in $(seq 600); do
      sleep 0.1
      cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || break
      if [ "$cpu" = "$last" ]; then still=$((still + 1)); else still=0; fi
      last=$cpu
      [ "$i" -ge 10 ] && [ "$still" -ge 10 ] && break
    done
    awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  }
  peer_start() {  # file: until the viewer's window is shown
    local t0 t1 pid rss
    t0=$(now)
    "$viewer" "$1" >/dev/null 2>&1 & pid=$!
    for _ in $(seq 3000); do
      # The viewer names its window after the file (it sets no _NET_WM_PID).
      xdotool search --onlyvisible --name "$(basename "$1")" >/dev/null 2>&1 && break
      sleep 0.002
    done
    t1=$(now)
    rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null)
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    echo "$(ms "$t0" "$t1") $rss"
  }
  start_rows() {  # file program start-job memory-job [start-target]: interleaved with the viewer
    local f=$1 program=$2 i t r
    ours_start "$f" "$program" >/dev/null; peer_start "$f" >/dev/null
    : >"$work/ta"; : >"$work/tb"; : >"$work/ra"; : >"$work/rb"
    for i in $(seq "$runs"); do
      read -r t r <<<"$(ours_start "$f" "$program")"; echo "$t" >>"$work/ta"; echo "$r" >>"$work/ra"
      read -r t r <<<"$(peer_start "$f")"; echo "$t" >>"$work/tb"; echo "$r" >>"$work/rb"
    done
    want "$3" && row "$3" "$work/ta" "$work/tb" "${5:-1.3}" " ms"
    if want "$4"; then
      awk '{printf "%.1f\n", $1/1024}' "$work/ra" >"$work/a"
      awk '{printf "%.1f\n", $1/1024}' "$work/rb" >"$work/b"
      row "$4" "$work/a" "$work/b" 1.3 " MB"
    fi
  }
  for f in "${long[@]}"; do
    name=$(basename "$f"); pages=$(qpdf --show-npages "$f")
    want "program start to first page shown, $name" || want "resident memory after opening, $name" ||
      continue
    start_rows "$f" QuorixPDF "program start to first page shown, $name ($pages p)" \
      "resident memory after opening, $name"
  done
  # A page of 10000 annotations, each with its own appearance (notes with pop-ups and replies
  # among them), made by the annotation bench.
  if [ -x "$bin/qx_bench_annot" ] && { want "program start to first page shown, 10000 annotations" ||
    want "resident memory after opening, 10000 annotations"; }; then
    "$bin/qx_bench_annot" --annots 10000 --runs 1 --keep "$work/annots10000.pdf" >/dev/null 2>&1
    [ -s "$work/annots10000.pdf" ] && start_rows "$work/annots10000.pdf" QuorixPDF \
      "program start to first page shown, 10000 annotations" \
      "resident memory after opening, 10000 annotations" 1.5
  fi
  # The program on page trees of 50000 and 100 pages (made as for the page-tree rows below),
  # one start against the other in turn.
  # The resident memory at the first page, and once the program is idle (the page sizes read).
  for s in flat balanced; do
    job=$(tree_start_job "$s")
    tree_jobs "$s" || continue
    for n in 100 50000; do
      python3 "$(dirname "$0")/pdfcore/make_page_tree.py" "$s" "$n" "$work/start_$s$n.pdf"
    done
    ours_start "$work/start_${s}50000.pdf" >/dev/null; ours_start "$work/start_${s}100.pdf" >/dev/null
    : >"$work/ta"; : >"$work/tb"; : >"$work/ra"; : >"$work/rb"
    for i in $(seq "$runs"); do
      read -r t r <<<"$(ours_start "$work/start_${s}50000.pdf")"
      echo "$t" >>"$work/ta"; echo "$r" >>"$work/ra"
      read -r t r <<<"$(ours_start "$work/start_${s}100.pdf")"
      echo "$t" >>"$work/tb"; echo "$r" >>"$work/rb"
    done
    want "$job" && row "$job" "$work/ta" "$work/tb" 1.5 " ms"
    if want "$(tree_mem_job "$s")"; then
      awk '{printf "%.1f\n", $1/1024}' "$work/ra" >"$work/a"
      awk '{printf "%.1f\n", $1/1024}' "$work/rb" >"$work/b"
      row "$(tree_mem_job "$s")" "$work/a" "$work/b" 1.3 " MB"
    fi
    if want "$(tree_settled_job "$s")"; then
      : >"$work/a"; : >"$work/b"
      for i in $(seq "$runs"); do
        ours_settled "$work/start_${s}50000.pdf" | awk '{printf "%.1f\n", $1/1024}' >>"$work/a"
        ours_settled "$work/start_${s}100.pdf" | awk '{printf "%.1f\n", $1/1024}' >>"$work/b"
      done
      row "$(tree_settled_job "$s")" "$work/a" "$work/b" 1.3 " MB"
    fi
    rm -f "$work/start_$s"*.pdf
  done
  # A LibreOffice form of 60 text fields, which asks for appearances, against the same file
  # with the flag cleared (qpdf): what making the appearance fonts adds to the start.
  if want "$form_job" && command -v soffice >/dev/null && command -v fix-qdf >/dev/null; then
    mkdir -p "$work/form/home"; chmod 700 "$work/form/home"
    { echo "<html><body><form>"
      for i in $(seq 60); do echo "<p>Field $i: <input type=\"text\" name=\"f$i\" value=\"Zürich $i\"></p>"; done
      echo "</form></body></html>"; } >"$work/form/form.html"
    HOME=$work/form/home soffice --headless --infilter="HTML (StarWriter)" \
      --convert-to pdf:writer_pdf_Export \
      --outdir "$work/form" "$work/form/form.html" >/dev/null 2>&1
    if [ -s "$work/form/form.pdf" ]; then
      qpdf --qdf --object-streams=disable "$work/form/form.pdf" "$work/form/q.pdf"
      sed 's|/NeedAppearances true|/NeedAppearances false|' "$work/form/q.pdf" |
        fix-qdf >"$work/form/plain.pdf"
      ours_start "$work/form/form.pdf" >/dev/null; ours_start "$work/form/plain.pdf" >/dev/null
      : >"$work/ta"; : >"$work/tb"
      for i in $(seq "$runs"); do
        read -r t _ <<<"$(ours_start "$work/form/form.pdf")"; echo "$t" >>"$work/ta"
        read -r t _ <<<"$(ours_start "$work/form/plain.pdf")"; echo "$t" >>"$work/tb"
      done
      row "$form_job" "$work/ta" "$work/tb" 1.5 " ms"
    fi
  fi
  # The toolkit's floor: a Qt Widgets window with a page and nothing else, against the same
  # viewer on the first long file. Where it misses a target, no Qt Widgets program meets it.
  [ -x "$bin/qx_bench_toolkit_floor" ] && want "floor: empty Qt Widgets window" && start_rows "${long[0]}" qx_bench_toolkit_floor \
    "floor: empty Qt Widgets window, start to first paint" \
    "floor: empty Qt Widgets window, resident memory"
fi

# ---- in-process benches: their own peer or their stated target
first=${long[0]}
inproc "XFDF import of 10000 comments" 500 " ms" "$bin/qx_bench_xfdf --runs 3" \
  's/^ImportXfdf *median *\([0-9.]*\).*/\1/p'
# A person's hover, click, Delete and Ctrl+Z on a page of 10000 annotations, each until painted:
# one process a run gives the four medians.
if want "annotation .* on a page of 10000" && [ -x "$bin/qx_bench_annot_actions" ]; then
  for action in hover select delete undo; do : >"$work/act_$action"; done
  for i in $(seq "$runs"); do
    acts=$(QT_QPA_PLATFORM=offscreen "$bin/qx_bench_annot_actions" --runs 9 2>/dev/null)
    for action in hover select delete undo; do
      sed -n "s/^$action *median *\([0-9.]*\) ms.*/\1/p" <<<"$acts" | head -1 >>"$work/act_$action"
    done
  done
  : >"$work/b"
  for action in hover select delete undo; do
    want "annotation $action on a page of 10000" &&
      row "annotation $action on a page of 10000, frame time" "$work/act_$action" "$work/b" 16 " ms"
  done
fi
inproc "highlighting a 200-page selection vs the core's text" 3.0 " ms" \
  "$bin/qx_bench_markup --runs 3" 's/^CreateFromSelection *median *\([0-9.]*\).*/\1/p' \
  's/^core text extraction *median *\([0-9.]*\).*/\1/p'
inproc "verifying a signature over 40 revisions vs one plain open" 1.0 " ms" \
  "$bin/qx_bench_signatures --runs 3" 's/^verify with change detection *median *\([0-9.]*\).*/\1/p' \
  's/^plain open *median *\([0-9.]*\).*/\1/p'
inproc "scroll step of 200 px at 1920x1080, frame time" 16 " ms" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_viewer '$first' --scroll" \
  's/^scroll frame: median \([0-9.]*\) ms.*/\1/p'
a=${files[0]}; b=${files[1]:-${files[0]}}
half=$(( ($(qpdf --show-npages "$a") + $(qpdf --show-npages "$b")) / 2 ))
pair "merge two files + split off half vs qpdf --pages" 1.0 \
  "$bin/qx_bench_organizer '$a' '$b' $out/q" \
  "qpdf --empty --pages '$a' '$b' -- $out/m/m.pdf && qpdf $out/m/m.pdf --pages . 1-$half -- $out/m/h.pdf"
pair "split into 10-page parts vs qpdf --split-pages=10" 1.0 \
  "$bin/qx_bench_organizer --split '$first' $out/q --alone" \
  "rm -rf $out/m/split; mkdir -p $out/m/split; qpdf --split-pages=10 '$first' $out/m/split/part.pdf"
# Page trees of generated files (each page a line of text): one flat /Pages node holding every
# page, or balanced nodes of 16 kids. The first page and the first screen of thumbnails of a
# 50000-page file against a 100-page one and against mutool; search and split at 10000 pages.
if section "page tree"; then
  for s in flat balanced; do
    for n in 100 10000 50000; do
      python3 "$(dirname "$0")/pdfcore/make_page_tree.py" "$s" "$n" "$work/$s$n.pdf"
    done
    f=$work/${s}10000.pdf
    pair "page tree $s, 10000 p: search of a word (whole process)" 1.0 \
      "$bin/qx_bench_search '$f' the" "mutool draw -q -F txt -o - '$f' | grep -c the"
    pair "page tree $s, 10000 p: split into 10-page parts vs qpdf" 1.0 \
      "$bin/qx_bench_organizer --split '$f' $out/q --alone" \
      "rm -rf $out/m/split; mkdir -p $out/m/split; qpdf --split-pages=10 '$f' $out/m/split/part.pdf"
    pair "page tree $s: start-up to first page, 50000 p vs 100 p" 1.5 \
      "$bin/qx_bench_viewer '$work/${s}50000.pdf' --startup" \
      "$bin/qx_bench_viewer '$work/${s}100.pdf' --startup"
    for n in 100 50000; do
      pair "page tree $s, $n p: first screen of thumbnails vs mutool" 2.0 \
        "$bin/qx_bench_viewer '$work/$s$n.pdf' --thumbnails --startup" \
        "mutool draw -q -r 12 '$work/$s$n.pdf' 1-10"
    done
  done
  rm -f "$work"/flat*.pdf "$work"/balanced*.pdf
fi
# Every page operation (extract, delete, insert, replace, duplicate, move, swap, rotate, crop,
# split into 10-page parts) at 1000, 4000 and 10000 pages, flat and balanced page trees and a
# flat one whose pages share their resources and a content stream, whole processes against
# qpdf --pages and mutool merge, replace on a flat tree of 50000 pages, the split into 10-page
# parts of a tagged document at 3000, 10000 and 30000 pages (against qpdf --split-pages), the same
# with a form field and a page label range on every page, and the
# extract of half of a file our merge wrote at 2000, 8000 and 32000 pages: its own table of
# growth exponents (target at most 1.15) and ratios at the largest size (at most 1.0x qpdf;
# extract: at most 1.0x mutool merge).
if section "page operations"; then
  mkdir -p "$work/pages"
  "$bin/qx_bench_pages" -n "$runs" "$work/pages" | sed -n '/growth exponent/,$p'
  rm -rf "$work/pages"
fi
if section "AES-256 save"; then
  name=$(basename "$first")
  pair "AES-256 save, $name vs qpdf --encrypt" 1.0 \
    "$bin/qx_bench_organizer --encrypt '$first' $out/q --alone" \
    "qpdf --encrypt user owner 256 -- '$first' $out/m/qpdf_encrypted.pdf"
  stat -c %s "$out/q/qx_encrypted.pdf" >"$work/a" 2>/dev/null
  stat -c %s "$out/m/qpdf_encrypted.pdf" >"$work/b" 2>/dev/null
  row "AES-256 save size, $name vs qpdf --encrypt" "$work/a" "$work/b" 1.1 " B"
fi
# 30 documents (the files in turn) opened, looked through and closed, against a fresh start with
# one of them open: the resident memory after closing as a ratio.
inproc "resident memory, 30 documents opened and closed vs one open" 1.2 "x" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_memory --count 30 $(printf "'%s' " "${files[@]}")" \
  's/^after closing all: .* MB, \([0-9.]*\) of a fresh start.*/\1/p'
# A page of one 17320 x 17320 grey scan (300 megapixels, 1 MB of Flate on disk) drawn at 96 dpi.
if want "page image 96 dpi, a 300-megapixel scan" ||
  want "peak memory, page image 96 dpi, a 300-megapixel scan"; then
  scan=$work/scan300.pdf
  python3 - "$scan" "$(dirname "$0")" <<'EOF'
import sys, zlib
sys.path.insert(0, sys.argv[2])
from pdf_writer import pdf_bytes
side = 17320
c = zlib.compressobj(6)
rows = [bytes(((x // 64 + k) % 2) * 200 for x in range(side)) for k in range(2)]
data = b"".join(c.compress(rows[(y // 64) % 2]) for y in range(side)) + c.flush()
content = b"q 612 0 0 792 0 0 cm /Im1 Do Q"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R"
        b" >> >> /Contents 5 0 R >>",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
        b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (side, side, len(data))
        + data + b"\nendstream",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
open(sys.argv[1], "wb").write(pdf_bytes(objs))
EOF
  pair "page image 96 dpi, a 300-megapixel scan" 1.5 \
    "$bin/qx_bench_page_images '$scan' 3 $out/q" "mutool draw -q -r 96 -o $out/m/scan%d.png '$scan'"
  if want "peak memory, page image 96 dpi, a 300-megapixel scan"; then
    : >"$work/a"; : >"$work/b"
    for i in $(seq "$runs"); do
      /usr/bin/time -f %M -o "$work/t" "$bin/qx_bench_page_images" "$scan" 3 "$out/q" >/dev/null 2>&1
      awk '{printf "%.1f\n", $1/1024}' "$work/t" >>"$work/a"
      /usr/bin/time -f %M -o "$work/t" mutool draw -q -r 96 -o "$out/m/scan%d.png" "$scan" \
        >/dev/null 2>&1
      awk '{printf "%.1f\n", $1/1024}' "$work/t" >>"$work/b"
    done
    row "peak memory, page image 96 dpi, a 300-megapixel scan" "$work/a" "$work/b" 1.5 " MB"
  fi
fi
# A page of one 65535 x 65535 palette image behind 100 bytes (4.2 GB of indices decoded whole)
# written as a page image at 96 dpi: peak memory against a stated ceiling (MuPDF alone decodes
# it whole, so no peer).
if want "peak memory, page image 96 dpi, a 65535-pixel-square palette image"; then
  palette=$work/palette65535.pdf
  python3 - "$palette" "$(dirname "$0")" <<'EOF'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_writer import pdf_bytes
content = b"q 612 0 0 792 0 0 cm /Im1 Do Q"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R"
        b" >> >> /Contents 5 0 R >>",
        b"<< /Type /XObject /Subtype /Image /Width 65535 /Height 65535 /BitsPerComponent 8 "
        b"/ColorSpace [/Indexed /DeviceRGB 1 <FFFFFF000000>] /Length 100 >>\nstream\n"
        + b"\x01" * 100 + b"\nendstream",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
open(sys.argv[1], "wb").write(pdf_bytes(objs))
EOF
  : >"$work/a"; : >"$work/b"
  for i in $(seq "$runs"); do
    /usr/bin/time -f %M -o "$work/t" "$bin/qx_bench_page_images" "$palette" 3 "$out/q" >/dev/null 2>&1
    awk '{printf "%.1f\n", $1/1024}' "$work/t" >>"$work/a"
  done
  row "peak memory, page image 96 dpi, a 65535-pixel-square palette image" "$work/a" "$work/b" \
    300 " MB"
fi
inproc "rich-text keystroke in 5000 characters" 1 " ms" "$bin/qx_bench_richtext" \
  's/^keystroke: *\([0-9.]*\) ms.*/\1/p'
inproc "free-text appearance vs its rich-text layout" 2.0 " ms" "$bin/qx_bench_freetext" \
  's/^appearance rebuild: *\([0-9.]*\) ms.*/\1/p' 's/^layout (host over the rich text): *\([0-9.]*\) ms.*/\1/p'
inproc "saving a 2500-widget form" 2000 " ms" "$bin/qx_bench_forms" \
  's/.*save hook \([0-9.]*\) ms.*/\1/p'
inproc "peak memory, a 10 MB form-data value imported (XFDF)" 300 " MB" \
  "$bin/qx_bench_forms --import-value 10" 's/.*value: peak \([0-9.]*\) MB.*/\1/p'
inproc "fonts list of 5000 dictionaries" 2000 " ms" "$bin/qx_bench_fonts" \
  's/.*fonts listed in \([0-9.]*\) ms.*/\1/p'
inproc "folder drop of 20000 files" 2000 " ms" "$bin/qx_bench_filelist 1" \
  's/.*median \([0-9.]*\) ms (target.*/\1/p'
inproc "content of a 20000-object page, read + generate" 150 " ms" "$bin/qx_bench_content" \
  's/.*best read+generate \([0-9.]*\) ms.*/\1/p'
inproc "header & footer on an open 1000-page document, apply" 1000 " ms" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_pagedesign --header-open 1000" 's/^apply: *\([0-9.]*\) ms.*/\1/p'
inproc "growth per page, header & footer on an open 1000-page document" 700 " B" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_pagedesign --header-open 1000" 's/^growth: *\([0-9.-]*\) bytes.*/\1/p'
inproc "growth per page, header & footer on 1000 pages, not open" 700 " B" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_pagedesign --header 1000" 's/^growth: *\([0-9.-]*\) bytes.*/\1/p'
inproc "growth per page, watermark on 1000 pages" 100 " B" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_pagedesign --watermark 1000" 's/^growth: *\([0-9.-]*\) bytes.*/\1/p'
inproc "growth per page, Bates numbers on 3 files of 200 pages" 700 " B" \
  "QT_QPA_PLATFORM=offscreen $bin/qx_bench_pagedesign --bates 3 200" 's/^growth: *\([0-9.-]*\) bytes.*/\1/p'
# A file stamped as a batch run does against qpdf overlaying a one-page stamp on every page,
# whole processes.
if section "stamped on"; then
  stamp=$work/stamp.pdf
  python3 - "$stamp" "$(dirname "$0")" <<'EOF'
import sys
sys.path.insert(0, sys.argv[2])
from pdf_writer import pdf_bytes
content = b"BT /F1 10 Tf 500 36 Td (000001) Tj ET"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R"
        b" >> >> /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
open(sys.argv[1], "wb").write(pdf_bytes(objs))
EOF
  for f in "${long[@]}"; do
    name=$(basename "$f"); pages=$(qpdf --show-npages "$f")
    for kind in header watermark bates; do
      pair "$kind stamped on $name ($pages p) vs qpdf --overlay" 1.0 \
        "QT_QPA_PLATFORM=offscreen $bin/qx_bench_pagedesign --stamp $kind '$f' $out/stamped.pdf" \
        "qpdf '$f' --overlay $stamp --repeat=1 -- $out/overlaid.pdf"
    done
  done
fi
