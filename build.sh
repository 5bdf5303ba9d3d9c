#!/usr/bin/env bash
# Sets up what the build needs, builds gameconv and does what is asked:
#   ./build.sh example   build, then convert the bundled example game image
#   ./build.sh test      build, then run every test
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-}
case "$what" in
  example|test) ;;
  *) echo "usage: $0 example|test" >&2; exit 2 ;;
esac

# Install what is missing, from Debian's packages.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
if [ "$what" = test ] && [ ! -e /usr/include/gtest/gtest.h ]; then missing+=(libgtest-dev); fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
tests=OFF
[ "$what" = test ] && tests=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=$tests >/dev/null
cmake --build build -j "$jobs"

case "$what" in
  example)
    ./build/gameconv -v examples/lighthouse.gam build/lighthouse.txt
    echo "wrote build/lighthouse.txt:"
    cat build/lighthouse.txt
    ;;
  test)
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
esac
