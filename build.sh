#!/usr/bin/env bash
# Sets up what the build needs, builds gameconv and does what is asked:
#   ./build.sh example   build, then convert the bundled example game image
#   ./build.sh test      build, then run every test
#   ./build.sh sanitize  the same under AddressSanitizer and UBSan, in build-sanitize/
#   ./build.sh bench [--quick]  build, then measure gameconv against tr and cat
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-}
case "$what" in
  example|test|sanitize|bench) ;;
  *) echo "usage: $0 example|test|sanitize|bench [--quick]" >&2; exit 2 ;;
esac

# Install what is missing, from Debian's packages.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
case "$what" in
  test|sanitize) [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev) ;;
  bench) command -v strace >/dev/null || missing+=(strace) ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
case "$what" in
  example) dir=build; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF) ;;
  test) dir=build; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=ON) ;;
  sanitize) dir=build-sanitize; options=(-DCMAKE_BUILD_TYPE=Debug -DGAMECONV_TESTS=ON -DGAMECONV_SANITIZE=ON) ;;
  bench) dir=build-bench; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF -DGAMECONV_BENCH=ON) ;;
esac
cmake -S . -B "$dir" "${options[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"

case "$what" in
  example)
    ./build/gameconv -v examples/lighthouse.gam build/lighthouse.txt
    echo "wrote build/lighthouse.txt:"
    cat build/lighthouse.txt
    ;;
  bench)
    ./build-bench/bench/gameconv_bench ./build-bench/gameconv ${2:-} --work build-bench/work
    ;;
  test|sanitize)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    ;;
esac
