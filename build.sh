#!/usr/bin/env bash
# Sets up what the build needs, builds gameconv and does what is asked:
#   ./build.sh example   build, then convert the bundled example game image
#   ./build.sh test      build, then run every test, the Wine suite on the
#                        Windows programs too
#   ./build.sh sanitize  the same under AddressSanitizer and UBSan (the sanitize
#                        workflow preset, in out/sanitize/)
#   ./build.sh bench [--quick]  build, then measure gameconv against tr and cat,
#                        gamemap's scan of archives against unzip -p and zcat,
#                        and the page against the browser's read floor
#   ./build.sh package   build, install into a scratch prefix and check the
#                        installed programs, make the Debian package, run
#                        lintian on it, lint the manuals
#   ./build.sh svg       build, then draw the example's rooms in docs/lighthouse.svg and the
#                        maps of the example and of examples/keep.txt in docs/*-map.svg
#   ./build.sh web       build the page that converts in the browser,
#                        build/web/gameconv.html (Emscripten, npm ci in web/)
#   ./build.sh screenshot  build the page, draw it with the example in
#                        build/web/web.png (the page's tests do) and copy that
#                        over docs/web.png, the README's picture
#   ./build.sh windows   cross-build the Windows programs (the windows preset,
#                        in out/windows/) and pack them in a zip with the page,
#                        the example and the documents
#   ./build.sh clang     build with clang and libc++ in build-clang/ and run
#                        the native tests
#   -v (or VERBOSE=1) before or after the command: every tool's own output
#   on the terminal; without it each step is one line and its output goes to
#   a log in build/logs/, whose last lines are shown when the step fails.
set -euo pipefail
cd "$(dirname "$0")"
verbose=0
[ "${VERBOSE:-0}" = 0 ] || verbose=1
args=()
for arg in "$@"; do
  case "$arg" in
    -v|--verbose) verbose=1 ;;
    *) args+=("$arg") ;;
  esac
done
set -- ${args[@]+"${args[@]}"}
what=${1:-}
case "$what" in
  example|test|sanitize|bench|package|svg|web|screenshot|windows|clang) ;;
  *) echo "usage: $0 [-v] example|test|sanitize|bench [--quick]|package|svg|web|screenshot|windows|clang" >&2; exit 2 ;;
esac

logs=build/logs
# step LOG WHAT COMMAND...: one line that says WHAT the step does and how
# long it took, the command's output in build/logs/LOG.log (on the terminal
# with -v). A step that fails shows the log's last lines and stops the build.
step() {
  local log=$logs/$1.log what=$2 start=$SECONDS status
  shift 2
  mkdir -p "$logs"
  if [ "$verbose" = 1 ]; then
    echo "$what"
    "$@"
    return
  fi
  printf '%s ... ' "$what"
  # Not in a condition, where the command's own steps would not stop at
  # their first failure.
  set +e
  (set -e; "$@") >"$log" 2>&1
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    echo "done in $((SECONDS - start)) s ($log)"
    return
  fi
  echo "FAILED ($((SECONDS - start)) s), the last lines of $log:"
  tail -n 40 "$log" | sed 's/^/    /'
  exit "$status"
}

# Install what is missing, from Debian's packages: need WHY PACKAGE.
missing=()
reasons=()
need() {
  local why=$1 package=$2 i
  case " ${missing[*]-} " in *" $package "*) return ;; esac
  missing+=("$package")
  for i in "${!reasons[@]}"; do
    if [ "${reasons[$i]%%: *}" = "$why" ]; then
      reasons[$i]+=" $package"
      return
    fi
  done
  reasons+=("$why: $package")
}
command -v cmake >/dev/null || need "the build" cmake
command -v make >/dev/null || need "the build" make
command -v g++ >/dev/null || need "the build" g++
# gamemap inflates the members of zip and gzip files with zlib.
case "$what" in
  web) ;;
  *) [ -e /usr/include/zlib.h ] || need "the build" zlib1g-dev ;;
esac
case "$what" in
  # The screenshot is drawn by a page test, built with the tests.
  test|sanitize|screenshot)
    [ -e /usr/include/gtest/gtest.h ] || need "the tests" libgtest-dev
    [ -e /usr/include/nlohmann/json.hpp ] || need "the tests" nlohmann-json3-dev
    command -v dot >/dev/null || need "the tests" graphviz
    # An XML parser for the SVG that Graphviz draws from the room graph.
    command -v xmllint >/dev/null || need "the tests" libxml2-utils
    command -v file >/dev/null || need "the tests" file
    # The README's pipeline over many runs, which a test tries.
    command -v parallel >/dev/null || need "the tests" parallel
    command -v jq >/dev/null || need "the tests" jq
    # Its fault injection makes the input's reads fail under gamemap.
    command -v strace >/dev/null || need "the tests" strace
    ;;
  bench)
    command -v strace >/dev/null || need "the benchmark" strace
    # The zip of disks it scans, and the tool it is measured against.
    command -v zip >/dev/null || need "the benchmark" zip
    command -v unzip >/dev/null || need "the benchmark" unzip
    ;;
  package)
    command -v mandoc >/dev/null || need "the package" mandoc
    command -v file >/dev/null || need "the package" file
    command -v lintian >/dev/null || need "the package" lintian
    ;;
  svg) command -v dot >/dev/null || need "the drawing" graphviz ;;
  clang)
    command -v clang++ >/dev/null || need "the clang build" clang
    [ -e /usr/include/c++/v1/vector ] || [ -n "$(ls /usr/lib/llvm-*/include/c++/v1/vector 2>/dev/null)" ] ||
      { need "the clang build" libc++-dev; need "the clang build" libc++abi-dev; }
    [ -e /usr/src/googletest/CMakeLists.txt ] || need "the clang build" googletest
    [ -e /usr/include/nlohmann/json.hpp ] || need "the clang build" nlohmann-json3-dev
    command -v dot >/dev/null || need "the clang build" graphviz
    command -v xmllint >/dev/null || need "the clang build" libxml2-utils
    command -v file >/dev/null || need "the clang build" file
    command -v strace >/dev/null || need "the clang build" strace
    ;;
esac
# The presets build with Ninja, in parallel.
case "$what" in
  test|sanitize|windows) command -v ninja >/dev/null || need "the presets" ninja-build ;;
esac
# The Windows programs, and for the tests Wine to run them; their zip's
# manual pages (mandoc) and documents (cmark-gfm) as HTML.
case "$what" in
  test|windows)
    command -v x86_64-w64-mingw32-g++ >/dev/null || need "the Windows programs" mingw-w64
    command -v wine >/dev/null || need "the Windows programs" wine
    command -v zip >/dev/null || need "the Windows programs" zip
    command -v mandoc >/dev/null || need "the Windows programs" mandoc
    command -v cmark-gfm >/dev/null || need "the Windows programs" cmark-gfm
    [ -e /usr/x86_64-w64-mingw32/lib/libz.a ] || need "the Windows programs" libz-mingw-w64-dev
    ;;
esac
# The page and its browser tests: Emscripten, node and npm, and a browser
# for the tests and the benchmark.
case "$what" in
  web|screenshot|test|bench|windows)
    command -v emcc >/dev/null || need "the page" emscripten
    command -v node >/dev/null || need "the page" nodejs
    command -v npm >/dev/null || need "the page" npm
    ;;
esac
case "$what" in
  test|screenshot|bench)
    command -v chromium >/dev/null || [ -n "${GAMECONV_CHROMIUM:-}" ] || need "the page's tests" chromium ;;
esac
install_packages() {
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
    # The password, if sudo asks for one, before the output goes to the log.
    sudo -v
  fi
  list=$(printf '%s; ' "${reasons[@]}")
  step install "installing from Debian's packages what ./build.sh $what needs (${list%; })" install_packages
fi
jobs=$(nproc 2>/dev/null || echo 2)
case "$what" in
  example|package|svg) dir=build; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF) ;;
  test|screenshot) dir=build; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=ON) ;;
  bench) dir=build-bench; options=(-DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF -DGAMECONV_BENCH=ON) ;;
esac
# A preset's folder that another generator made (the presets once used
# make) is made anew.
fresh_preset() {
  local cache=out/$1/CMakeCache.txt
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    rm -rf "out/$1"
  fi
}
if [ "$what" = sanitize ]; then
  fresh_preset sanitize
  step sanitize "building and running every test under AddressSanitizer and UBSan in out/sanitize/" \
    cmake --workflow --preset sanitize
  exit 0
fi

# The page: the same code compiled by Emscripten (build/web-module), bundled
# with the page's modules into one file.
build_page() {
  # Debian's Emscripten needs Debian's JavaScript modules, which a node of
  # another origin does not look for.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  # Each read of the page's handles is a call through the worker's file
  # system: 1 MiB blocks cost a tenth less time than 64 KiB ones.
  emcmake cmake -S . -B build/web-module -DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=OFF \
    -DGAMECONV_STATIC=OFF -DGAMECONV_READ_BLOCK=1048576 >/dev/null
  cmake --build build/web-module --target gameconv_page -j "$jobs"
  node web/build_page.mjs build/web-module/src/web/gameconv_page.js build/web/gameconv.html
}
# The page's npm packages (its bundler, the graph drawing, the inflater of
# archives' members, the tests' driver of the browser), as
# web/package-lock.json pins them. esbuild's install
# script only checks the binary that its platform's package brings:
# package.json denies it, so npm ci runs no script and warns of none.
npm_ci() { cd web && npm ci --no-audit --no-fund; }
page_packages() {
  if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    step npm-ci "installing the page's npm packages (its bundler, graph drawing, inflater and browser driver) by npm ci in web/" npm_ci
  fi
}
page() {
  page_packages
  step page "building the page build/web/gameconv.html (Emscripten)" build_page
}
if [ "$what" = web ]; then
  page
  exit 0
fi
windows_programs() {
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
}
if [ "$what" = test ] || [ "$what" = windows ]; then
  fresh_preset windows
  step windows "cross-building the Windows programs in out/windows/ (MinGW-w64)" windows_programs
  options+=(-DGAMECONV_WINDOWS_BUILD="$PWD/out/windows")
fi
if [ "$what" = windows ]; then
  # The zip holds the page too.
  page
  cmake -B out/windows -DGAMECONV_PAGE="$PWD/build/web/gameconv.html" >/dev/null
  cmake --build --preset windows --target zip
  zip=$(ls out/windows/gameconv-*-win64.zip)
  zip -sf "$zip"
  # Every file that its README lists is in the zip, every link of its pages
  # leads to one, and the README's lines end with CR LF.
  folder=$(ls -d out/windows/zip/gameconv-*-win64)
  listed=$(sed -n '/^What is in this folder/,/^The programs need/p' "$folder/README.txt" |
    grep '^  [a-zA-Z]' | awk '{print $1}' | tr '\\' /)
  for file in $listed; do
    test -f "$folder/$file" || { echo "the zip lacks $file, which its README lists" >&2; exit 1; }
  done
  # And every file that the manuals' FILES name (mdoc writes a backslash \e).
  for fragment in packaging/windows/*.files; do
    for file in $(sed -n 's/^\.It Pa \([^ ]*\).*/\1/p' "$fragment" | sed 's/\\e/\//g'); do
      test -f "$folder/$file" || { echo "the zip lacks $file, which $fragment names" >&2; exit 1; }
    done
  done
  # No two files of one name in different folders: a manual, a document
  # and the page are never taken for each other.
  twice=$(find "$folder" -type f -printf '%f\n' | sort | uniq -d)
  [ -z "$twice" ] || { echo "the zip holds more than one $twice" >&2; exit 1; }
  for page in "$folder"/*.html "$folder"/docs/*.html; do
    [ "$page" = "$folder/gameconv-page.html" ] && continue
    for link in $(grep -oE '(href|src)="[^"#:]+"' "$page" | sed 's/^[a-z]*="//; s/"$//'); do
      test -f "$(dirname "$page")/$link" || { echo "$page links $link, which the zip lacks" >&2; exit 1; }
    done
  done
  if grep -q $'[^\r]$' "$folder/README.txt"; then
    echo "a line of README.txt does not end with CR LF" >&2
    exit 1
  fi
  echo "wrote $zip: its README's files and its pages' links are in it"
  exit 0
fi
if [ "$what" = clang ]; then
  # libc++ and a GoogleTest built with it: the nearest check here of the
  # toolchain of macOS.
  clang_build() {
    CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DGAMECONV_TESTS=ON \
      -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ \
      -DGAMECONV_GTEST_SOURCES=/usr/src/googletest >/dev/null
    cmake --build build-clang -j "$jobs"
  }
  step clang "building the programs and the tests with clang and libc++ in build-clang/" clang_build
  step clang-test "running the native tests of build-clang/" \
    ctest --test-dir build-clang --output-on-failure -j "$jobs"
  exit 0
fi
programs() {
  cmake -S . -B "$dir" "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
case "$what" in
  test|screenshot) built="gameconv, gamemap, gamebuild and the tests" ;;
  *) built="gameconv, gamemap and gamebuild" ;;
esac
step "$dir" "building $built in $dir/" programs

case "$what" in
  example)
    echo "\$ ./build/gameconv -v examples/lighthouse.gam build/lighthouse.txt"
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
    "$prefix/bin/gamemap" examples/lighthouse.gam >/dev/null
    # The text built again on its image is the image.
    "$prefix/bin/gamebuild" "$prefix/lighthouse.txt" -b examples/lighthouse.gam -o "$prefix/lighthouse.gam"
    cmp "$prefix/lighthouse.gam" examples/lighthouse.gam
    for page in gameconv gamemap gamebuild; do
      gzip -t "$prefix/share/man/man1/$page.1.gz"
    done
    # Every document the installed README links to is installed beside it.
    for link in $(grep -o '](docs/[^)]*)' README.md | sed 's/^](//; s/)$//'); do
      test -f "$prefix/share/doc/gameconv/$link"
    done
    # And every example file its commands name.
    for example in $(grep -oE 'examples/[a-z]+\.[a-z]+' README.md | sort -u); do
      test -f "$prefix/share/doc/gameconv/$example"
    done
    test -f "$prefix/share/doc/gameconv/copyright"
    # Only examples a user can use: game images and their texts, no recipe
    # for the tests' image builder, which is not installed.
    for example in "$prefix"/share/doc/gameconv/examples/*; do
      case $example in
        *.gam | *.txt) ;;
        *) echo "installed $example, which no installed program reads" >&2; exit 1 ;;
      esac
    done
    # The manual pages name the files where this install put them; the
    # lintian override is the Debian package's alone.
    for page in gameconv gamemap gamebuild; do
      zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.It Pa $prefix/share/doc/gameconv/README.md$"
      if zcat "$prefix/share/man/man1/$page.1.gz" | grep /usr/share; then exit 1; fi
    done
    test ! -e "$prefix/share/lintian"
    file -b -m "$prefix/share/gameconv/magic" examples/lighthouse.gam | grep -q 'Velmoran engine$'
    echo "installed programs convert, map and build the example, file names its engine"
    rm -f build/gameconv_*.deb
    (cd build && cpack -G DEB)
    dpkg-deb --contents build/gameconv_*.deb
    # Every error and warning fails the build; lintian says so when run as root.
    lintian --fail-on error,warning build/gameconv_*.deb
    echo "package is lintian-clean"
    mandoc -Tlint docs/gameconv.1 docs/gamemap.1 docs/gamebuild.1
    echo "manual pages lint clean"
    ;;
  screenshot)
    page
    node --test web/tests/example.test.mjs
    cp build/web/web.png docs/web.png
    echo "wrote docs/web.png"
    ;;
  svg)
    ./build/gamemap --rooms examples/lighthouse.gam | dot -Tsvg > docs/lighthouse.svg
    echo "wrote docs/lighthouse.svg"
    # The maps: the example's, and a keep of sixty rooms on two floors.
    ./build/gamemap --map examples/lighthouse.gam | neato -n2 -Tsvg > docs/lighthouse-map.svg
    echo "wrote docs/lighthouse-map.svg"
    ./build/gamemap --map examples/keep.txt | neato -n2 -Tsvg > docs/keep-map.svg
    echo "wrote docs/keep-map.svg"
    ;;
  bench)
    ./build-bench/bench/gameconv_bench ./build-bench/gameconv ./build-bench/gamemap ${2:-} \
      --gamebuild ./build-bench/gamebuild \
      --work build-bench/work
    page
    node bench/page_bench.mjs build-bench build-bench/work ${2:-}
    ;;
  test)
    # Every suite runs, whatever the one before it did: a line for each as
    # it ends (with -v after its output), its output in build/logs/ and its
    # last lines shown when it fails; the last line counts them, and the
    # status is 1 if any failed.
    passed=0
    failed=0
    failures=()
    rm -f "$logs"/test-*.log
    suite() {  # suite NAME LOG COMMAND...
      local name=$1 log=$logs/test-$2.log start=$SECONDS status
      shift 2
      # Not in a condition, where the suite's own steps would not stop at
      # their first failure.
      set +e
      if [ "$verbose" = 1 ]; then
        (set -e; "$@")
      else
        (set -e; "$@") >"$log" 2>&1
      fi
      status=$?
      set -e
      if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        printf 'passed  %-40s %4d s\n' "$name" $((SECONDS - start))
      else
        failed=$((failed + 1))
        failures+=("$name")
        printf 'FAILED  %-40s %4d s\n' "$name" $((SECONDS - start))
        if [ "$verbose" = 0 ]; then
          # Where it first failed (a test runner's own report comes at the
          # end and may not name it), then its last lines.
          # A log with no such line is no error here (grep's status would
          # end the script under pipefail before the report is printed).
          first=$(grep -n -m 1 -E '^ *not ok |^[^ ]*:[0-9]+: Failure$|\*\*\*(Failed|Timeout|Exception)' "$log" | cut -d: -f1 || true)
          if [ -n "$first" ]; then
            echo "    where it first failed (line $first of its output):"
            sed -n "${first},$((first + 30))p" "$log" | sed 's/^/    /'
            echo "    its last lines:"
          fi
          tail -n 40 "$log" | sed 's/^/    /'
          echo "    (the whole output: $log)"
        fi
      fi
    }
    page_packages
    # No test writes into the tracked tree: what git sees changed before the
    # suites, and only that, is changed after them.
    tracked() { git status --porcelain --untracked-files=all | sort; git diff --binary | sha1sum; }
    in_git=false
    git rev-parse --is-inside-work-tree >/dev/null 2>&1 && in_git=true
    $in_git && tracked_before=$(tracked)
    tree_as_it_was() {
      [ "$(tracked)" = "$tracked_before" ] && return 0
      echo "the tests changed the tracked tree:"
      git status --short
      return 1
    }
    suite native native ctest --test-dir "$dir" --output-on-failure -j "$jobs" -E '^wine\.'
    suite wine wine ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R '^wine\.' --no-tests=error
    # The page in a real browser, against the programs just built; one
    # browser at a time.
    suite page page build_page
    for test in web/tests/*.test.mjs; do
      suite "$test" "$(basename "$test" .test.mjs)" node --test "$test"
    done
    $in_git && suite "the tracked tree as it was" tracked-tree tree_as_it_was
    [ "$failed" -eq 0 ] || echo "failed: $(printf '%s, ' "${failures[@]}" | sed 's/, $//')"
    echo "suites: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    ;;
esac
