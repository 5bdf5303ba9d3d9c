#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it on the game image format.
#   fuzz/run.sh replay           run every seed of the corpus once
#   fuzz/run.sh fuzz [SECONDS]   fuzz for SECONDS (default 120), starting
#                                from the corpus; finds go to build-fuzz/
# Any crash, leak, timeout, sanitizer report or broken invariant fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-replay}
seconds=${2:-120}

missing=()
command -v clang++ >/dev/null || missing+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || missing+=(libclang-rt-14-dev)
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAMECONV_FUZZ=ON -DGAMECONV_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_conversion

target=build-fuzz/fuzz/fuzz_conversion
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
case "$mode" in
  replay)
    "$target" -dict=fuzz/gameconv.dict -timeout=10 -rss_limit_mb=2048 fuzz/corpus/*
    ;;
  fuzz)
    work=build-fuzz/corpus
    mkdir -p "$work" build-fuzz/finds
    cp -n fuzz/corpus/* "$work"/
    "$target" -dict=fuzz/gameconv.dict -max_len=32768 -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=build-fuzz/finds/ "$work"
    ;;
  *) echo "usage: $0 replay|fuzz [SECONDS]" >&2; exit 2 ;;
esac
