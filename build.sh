#!/usr/bin/env bash
# Sets up what the build needs, builds gameconv and does what is asked:
#   ./build.sh example   build, then convert the bundled example game image
#   ./build.sh test      build, then run every test
#   ./build.sh sanitize  the same under AddressSanitizer and UBSan (the sanitize
#                        workflow preset, in out/sanitize/)
#   ./build.sh bench [--quick]  build, then measure gameconv against tr and cat
#   ./build.sh package   build, install into a scratch prefix and check the
#                        installed program, make the Debian package, lint the manual
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-}
case "$what" in
  example|test|sanitize|bench|package) ;;
  *) echo "usage: $0 example|test|sanitize|bench [--quick]|package" >&2; exit 2 ;;
esac

# Install what is missing, from Debian's packages.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
case "$what" in
  test|sanitize)
    [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    [ -e /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
    command -v dot >/dev/null || missing+=(graphviz)
    ;;
  bench) command -v strace >/dev/null || missing+=(strace) ;;
  package) command -v mandoc >/dev/null || missing+=(mandoc) ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
case "$what" in
  example|package) dir=build; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF) ;;
  test) dir=build; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=ON) ;;
  bench) dir=build-bench; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF -DGAMECONV_BENCH=ON) ;;
esac
if [ "$what" = sanitize ]; then
  exec cmake --workflow --preset sanitize
fi
cmake -S . -B "$dir" "${options[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"

case "$what" in
  example)
    ./build/gameconv -v examples/lighthouse.gam build/lighthouse.txt
    echo "wrote build/lighthouse.txt:"
    cat build/lighthouse.txt
    ;;
  package)
    prefix=$(mktemp -d)
    trap 'rm -rf "$prefix"' EXIT
    cmake --install build --prefix "$prefix"
    "$prefix/bin/gameconv" examples/lighthouse.gam "$prefix/lighthouse.txt"
    cmp "$prefix/lighthouse.txt" examples/lighthouse.txt
    test -f "$prefix/share/man/man1/gameconv.1"
    test -f "$prefix/share/doc/gameconv/database-text.md"
    echo "installed program converts the example exactly"
    (cd build && cpack -G DEB)
    dpkg-deb --contents build/gameconv_*.deb
    mandoc -Tlint docs/gameconv.1
    echo "manual page lints clean"
    ;;
  bench)
    ./build-bench/bench/gameconv_bench ./build-bench/gameconv ${2:-} --work build-bench/work
    ;;
  test)
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    ;;
esac
