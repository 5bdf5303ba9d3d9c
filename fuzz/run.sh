#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them on the game image format.
#   fuzz/run.sh replay              run every kept input once through each target
#   fuzz/run.sh fuzz [SECONDS]      fuzz the targets side by side for SECONDS
#                                   (default 120) from the kept inputs
#   fuzz/run.sh long SECONDS [JOBS] a long run of the targets in fork mode,
#                                   JOBS workers in all (default: every core),
#                                   a third of them for the conversion, a sixth
#                                   each for the text reader, gamebuild's
#                                   writer and the archive reader, and the
#                                   rest for gamemap, whose
#                                   inputs cost a fifth as much; then merge
#                                   what they found into
#                                   fuzz/found/
#   fuzz/run.sh coverage            line and branch coverage of src/ reached by
#                                   the kept inputs alone (llvm-cov report)
# The targets are fuzz_conversion (gameconv), fuzz_gamemap (gamemap),
# fuzz_database_text (the reader of the database text), fuzz_gamebuild
# (gamebuild's image writer, on texts, which shares the text reader's
# workers in a long run) and fuzz_archive (the archive reader, on the
# corpus packed by zip, tar and gzip, which shares them too). The kept inputs are
# the recipe-made seeds in fuzz/corpus/ (for the text reader, the database
# texts gameconv makes of them, as written and with CR LF line ends) and,
# for each target, what earlier long runs found and merged, in
# fuzz/found/TARGET/. Any crash, leak, timeout, sanitizer report or broken
# invariant fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-replay}
targets=(conversion gamemap database_text gamebuild archive)

missing=()
command -v clang++ >/dev/null || missing+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || missing+=(libclang-rt-14-dev)
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
[ -e /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
if [ "$mode" = coverage ]; then command -v llvm-cov >/dev/null || missing+=(llvm); fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
build() {  # build DIR CMAKE-OPTIONS...
  local dir=$1
  shift
  # Read handles of 4 KiB blocks, and the scan in blocks of 256 bytes on
  # three threads of two turns each, a turn classing three candidates at
  # most: inputs of a few KiB cross blocks, turns and rounds, and leave
  # candidates to the calling thread.
  CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAMECONV_FUZZ=ON \
    -DGAMECONV_TESTS=OFF -DGAMECONV_READ_BLOCK=4096 -DGAMECONV_SCAN_BLOCK=256 -DGAMECONV_SCAN_THREADS=3 \
    -DGAMECONV_SCAN_TURNS=2 -DGAMECONV_SCAN_CLASSED=3 "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target fuzz_conversion fuzz_gamemap fuzz_database_text fuzz_gamebuild fuzz_archive
  archive_seeds "$dir"
  # The coverage build links no program but the targets: without the
  # sanitizers' runtime nothing else defines the fuzzer's hooks.
  [ "$dir" = build-coverage ] && return 0
  cmake --build "$dir" -j "$jobs" --target gameconv
  # The text reader's seeds: the corpus converted, and saved as people save
  # texts: CR LF and CR line ends, a UTF-8 byte order mark, blanks before
  # the line ends (and a sign before the first number), and UTF-16 of
  # either order with its mark (CR LF, and LF after blanks).
  rm -rf "$dir/text-seeds"
  mkdir -p "$dir/text-seeds"
  for image in fuzz/corpus/*.gam; do
    name=$(basename "$image" .gam)
    text="$dir/text-seeds/$name.txt"
    "$dir/gameconv" "$image" "$text" >/dev/null || true
    [ -s "$text" ] || { rm -f "$text"; continue; }
    sed 's/$/\r/' "$text" >"$dir/text-seeds/$name-crlf.txt"
    tr '\n' '\r' <"$text" >"$dir/text-seeds/$name-cr.txt"
    { printf '\357\273\277'; cat "$text"; } >"$dir/text-seeds/$name-bom.txt"
    sed -e '1s/^\([ \t]*\)\([0-9]\)/\1+\2/' -e 's/$/ \v\f/' "$text" >"$dir/text-seeds/$name-blanks.txt"
    { printf '\377\376'; iconv -f ISO-8859-1 -t UTF-16LE "$dir/text-seeds/$name-crlf.txt"; } \
      >"$dir/text-seeds/$name-utf16le.txt"
    { printf '\376\377'; iconv -f ISO-8859-1 -t UTF-16BE "$dir/text-seeds/$name-blanks.txt"; } \
      >"$dir/text-seeds/$name-utf16be.txt"
  done
}
seeds_dir=build-fuzz
# The archive reader's seeds: a few of the corpus's images in a zip (stored
# and deflated), a zip written to a stream (data descriptors), a tar, a
# gzip file of two members, a .tar.gz and a zip inside a zip.
archive_seeds() {
  local out=$1/archive-seeds work=$1/archive-work
  rm -rf "$out" "$work"
  mkdir -p "$out" "$work"
  local images
  images=$(ls fuzz/corpus/*.gam | head -n 3)
  # shellcheck disable=SC2086
  cp $images "$work"/
  (
    cd "$work"
    zip -q -X ../archive-seeds/deflated.zip ./*.gam
    zip -q -X -0 ../archive-seeds/stored.zip ./*.gam
    cat ./*.gam | zip -q -X - - >../archive-seeds/stream.zip
    tar --format=ustar -cf ../archive-seeds/ustar.tar ./*.gam
    tar --format=pax -cf ../archive-seeds/pax.tar ./*.gam
    gzip -nc ./*.gam >../archive-seeds/members.gz
    tar --format=gnu -czf ../archive-seeds/site.tar.gz ./*.gam
    zip -q -X ../archive-seeds/outer.zip ../archive-seeds/deflated.zip ../archive-seeds/members.gz
  )
  rm -rf "$work"
}
kept() {  # the kept inputs of a target, one folder a line
  # gamemap maps texts too, so it starts from both kinds of seed.
  case "$1" in
    database_text|gamebuild) echo "$seeds_dir/text-seeds" ;;
    archive) echo "$seeds_dir/archive-seeds" ;;
    gamemap) echo fuzz/corpus; echo "$seeds_dir/text-seeds" ;;
    *) echo fuzz/corpus ;;
  esac
  [ -d "fuzz/found/$1" ] && echo "fuzz/found/$1"
  return 0
}
flags() {  # the libFuzzer flags of a target
  echo -dict="fuzz/$1.dict" -max_len=32768 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
}
dict_of() {
  case "$1" in
    conversion) echo gameconv ;;
    database_text|gamebuild) echo database_text ;;
    archive) echo archive ;;
    *) echo gamemap ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
case "$mode" in
  replay)
    build build-fuzz
    for t in "${targets[@]}"; do
      # shellcheck disable=SC2046
      "build-fuzz/fuzz/fuzz_$t" $(flags "$(dict_of "$t")") -runs=0 $(kept "$t")
    done
    ;;
  fuzz)
    seconds=${2:-120}
    build build-fuzz
    mkdir -p build-fuzz/finds
    pids=()
    for t in "${targets[@]}"; do
      work="build-fuzz/corpus-$t"
      mkdir -p "$work"
      for dir in $(kept "$t"); do cp -n "$dir"/* "$work"/; done
      # shellcheck disable=SC2046
      "build-fuzz/fuzz/fuzz_$t" $(flags "$(dict_of "$t")") -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="build-fuzz/finds/$t-" "$work" \
        >"build-fuzz/fuzz-$t.log" 2>&1 &
      pids+=($!)
    done
    status=0
    for k in "${!pids[@]}"; do
      if ! wait "${pids[$k]}"; then
        status=1
        tail -n 60 "build-fuzz/fuzz-${targets[$k]}.log"
      fi
      grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "build-fuzz/fuzz-${targets[$k]}.log" |
        sed "s/^/${targets[$k]}: /"
    done
    exit $status
    ;;
  long)
    seconds=${2:?how many seconds}
    workers=${3:-$jobs}
    build build-fuzz
    mkdir -p build-fuzz/finds
    pids=()
    conversion_workers=$(( workers / 3 > 0 ? workers / 3 : 1 ))
    text_workers=$(( workers / 6 > 0 ? workers / 6 : 1 ))
    for t in "${targets[@]}"; do
      forks=$conversion_workers
      [ "$t" = database_text ] || [ "$t" = gamebuild ] || [ "$t" = archive ] && forks=$text_workers
      [ "$t" = gamemap ] && forks=$(( workers - conversion_workers - 3 * text_workers > 0 ?
                                      workers - conversion_workers - 3 * text_workers : 1 ))
      work="build-fuzz/long-$t"
      mkdir -p "$work"
      for dir in $(kept "$t"); do cp -n "$dir"/* "$work"/; done
      # shellcheck disable=SC2046
      "build-fuzz/fuzz/fuzz_$t" $(flags "$(dict_of "$t")") -fork="$forks" -ignore_crashes=0 \
        -max_total_time="$seconds" -artifact_prefix="build-fuzz/finds/$t-" "$work" \
        >"build-fuzz/long-$t.log" 2>&1 &
      pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    for t in "${targets[@]}"; do
      echo "$t: $(grep -E '^#[0-9]+' "build-fuzz/long-$t.log" | tail -n 1)"
      # Keep only what adds coverage to what is kept already: the merge
      # starts from the seeds and the earlier finds, and the seeds' copies
      # go again afterwards.
      mkdir -p "fuzz/found/$t"
      seeds=$(kept "$t" | grep -v '^fuzz/found/')
      for dir in $seeds; do cp -n "$dir"/* "fuzz/found/$t"/; done
      # shellcheck disable=SC2046
      "build-fuzz/fuzz/fuzz_$t" $(flags "$(dict_of "$t")") -merge=1 "fuzz/found/$t" "build-fuzz/long-$t" \
        >"build-fuzz/merge-$t.log" 2>&1
      for dir in $seeds; do
        for seed in "$dir"/*; do rm -f "fuzz/found/$t/$(basename "$seed")"; done
      done
      echo "$t: $(ls "fuzz/found/$t" | wc -l) inputs kept in fuzz/found/$t"
    done
    ls build-fuzz/finds/ 2>/dev/null | head
    exit $status
    ;;
  coverage)
    build build-fuzz  # for the text seeds
    build build-coverage -DGAMECONV_COVERAGE=ON
    rm -rf build-coverage/profiles
    mkdir -p build-coverage/profiles
    for t in "${targets[@]}"; do
      # shellcheck disable=SC2046
      LLVM_PROFILE_FILE="build-coverage/profiles/$t-%p.profraw" \
        "build-coverage/fuzz/fuzz_$t" $(flags "$(dict_of "$t")") -runs=0 $(kept "$t") >/dev/null 2>&1
    done
    llvm-profdata merge -sparse build-coverage/profiles/*.profraw -o build-coverage/fuzz.profdata
    objects=(build-coverage/fuzz/fuzz_conversion -object build-coverage/fuzz/fuzz_gamemap
             -object build-coverage/fuzz/fuzz_database_text -object build-coverage/fuzz/fuzz_gamebuild
             -object build-coverage/fuzz/fuzz_archive)
    for scope in src/image src/writer src/database src/builder src/archive src; do
      echo "== $scope"
      llvm-cov report "${objects[@]}" -instr-profile=build-coverage/fuzz.profdata "$scope"
    done
    llvm-cov show "${objects[@]}" -instr-profile=build-coverage/fuzz.profdata -show-branches=count \
      -format=text src/image src/writer src/database src/builder src/archive >build-coverage/lines.txt
    echo "line by line: build-coverage/lines.txt"
    ;;
  *) echo "usage: $0 replay|fuzz [SECONDS]|long SECONDS [JOBS]|coverage" >&2; exit 2 ;;
esac
