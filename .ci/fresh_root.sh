#!/usr/bin/env bash
# Runs the README's two commands, as the README writes them, on a fresh
# clone inside a fresh Debian root: the base system with apt, git and sudo
# (mmdebstrap, from this machine's apt sources, this machine's release), so
# that a tool that build.sh does not install fails here.
#   .ci/fresh_root.sh [--rev REV] [--cpus N] [-- COMMAND...]
#     --rev REV   the commit to clone (default HEAD; uncommitted changes are
#                 not in the clone)
#     --cpus N    run the commands on N cores (taskset), as a smaller machine
#     COMMAND     run these instead of the README's two, one argument each,
#                 e.g. -- './build.sh windows'
# The base root is made at most once a day and kept, as a tarball, in the
# cache folder (GAMECONV_FRESH_ROOT_CACHE, default
# /var/cache/gameconv-fresh-root), beside the packages that apt downloads in
# the root (its archive folder, shared from run to run). Each run unpacks a
# clean copy; nothing installed carries over. The root is given this
# machine's local CA certificates, its npm and pip configuration and its DNS
# server, and nothing else of the machine. Every mount is made in a mount
# namespace of the script's own, undone when the script ends however it
# ends, and the root is removed: only the cache folder stays. The output of
# each command is kept in build/fresh-root/ of this clone, with the logs the
# commands wrote under the root clone's build/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

rev=HEAD
cpus=
commands=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=${2:?--rev needs a commit}; shift 2 ;;
    --cpus) cpus=${2:?--cpus needs a number}; shift 2 ;;
    --) shift; commands=("$@"); break ;;
    *) echo "usage: $0 [--rev REV] [--cpus N] [-- COMMAND...]" >&2; exit 2 ;;
  esac
done

# Root, for mmdebstrap, chroot and mount; then a mount namespace of our own,
# so that no mount outlives the script even if it is killed.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo GAMECONV_FRESH_ROOT_CACHE="${GAMECONV_FRESH_ROOT_CACHE:-}" "$0" "$@"
fi
if [ -z "${GAMECONV_FRESH_ROOT_NAMESPACE:-}" ]; then
  GAMECONV_FRESH_ROOT_NAMESPACE=1 exec unshare --mount --propagation private "$0" \
    --rev "$rev" ${cpus:+--cpus "$cpus"} -- "${commands[@]}"
fi
say() { echo "fresh root: $*"; }

for tool in mmdebstrap git chroot taskset findmnt; do
  command -v "$tool" >/dev/null || { say "needs $tool (apt-get install mmdebstrap git util-linux)" >&2; exit 1; }
done
commit=$(git rev-parse --verify "$rev^{commit}")
if [ "$rev" = HEAD ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  say "uncommitted changes are not in the fresh clone, which is of $(git rev-parse --short HEAD)"
fi
release=$(. /etc/os-release && echo "$VERSION_CODENAME")

cache=${GAMECONV_FRESH_ROOT_CACHE:-/var/cache/gameconv-fresh-root}
mkdir -p "$cache/archives/partial"
# One run at a time: apt in the root locks the shared archive folder.
exec 9>"$cache/lock"
flock -n 9 || { say "waiting for another run to end"; flock 9; }

# A run that was killed left its folder; its mounts died with its namespace.
mounted_under() { findmnt -rn -o TARGET | awk -v d="$1/" 'index($0 "/", d) == 1'; }
for old in "$cache"/run.*; do
  [ -d "$old" ] || continue
  [ -z "$(mounted_under "$old")" ] || { say "$old still has mounts; left as it is" >&2; exit 1; }
  rm -rf --one-file-system "$old"
done

# The base root: this machine's release from its Debian sources (those
# signed by Debian's keys, which the root holds too).
base=$cache/base-$release.tar
if [ ! -f "$base" ] || [ -n "$(find "$base" -mmin +1440)" ]; then
  sources=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -q '^[^#[:space:]]' "$file" || continue
    keys=$(grep -oiE '(signed-by[=:][[:space:]]*)[^] ,]+' "$file" | sed -E 's/^[^=:]*[=:][[:space:]]*//' || true)
    if [ -n "$(printf '%s\n' $keys | grep -v '^/usr/share/keyrings/debian-archive-' || true)" ]; then
      say "leaves out $file, signed by a key that a fresh Debian lacks"
      continue
    fi
    sources+=("$file")
  done
  say "making the base root of Debian $release (apt, git, sudo) in $base"
  rm -f "$base.new"
  mmdebstrap --quiet --variant=apt --include=ca-certificates,git,sudo --format=tar \
    "$release" "$base.new" "${sources[@]}"
  mv "$base.new" "$base"
else
  say "base root of Debian $release from $(date -r "$base" '+%F %H:%M') ($base)"
fi

run=$(mktemp -d "$cache/run.XXXXXX")
root=$run/root
logs=$repo/build/fresh-root
cleanup() {
  local status=$?
  set +e
  # The root's processes that are left (a browser, a wineserver) end first,
  # then its mounts, innermost first.
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
  done
  for target in $(mounted_under "$root" | sort -r); do
    umount "$target" 2>/dev/null || umount -l "$target"
  done
  if [ -n "$(mounted_under "$root")" ]; then
    say "could not undo the mounts under $root:" >&2
    mounted_under "$root" >&2
    status=1
  else
    rm -rf --one-file-system "$run"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir "$root"
tar -C "$root" --numeric-owner -xpf "$base"
# What a fresh machine of this network has: its name server, localhost, and
# the certificates and package configuration that the network asks for.
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
if [ -d /usr/local/share/ca-certificates ]; then
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
chroot "$root" update-ca-certificates >/dev/null 2>&1
# No service that a package brings starts in the root, as in any chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
copied=()
for file in /etc/npmrc /usr/etc/npmrc /usr/local/etc/npmrc /etc/pip.conf /etc/xdg/pip/pip.conf; do
  [ -f "$file" ] || continue
  mkdir -p "$root$(dirname "$file")"
  cp "$file" "$root$file"
  copied+=("$file")
done
for file in .npmrc .config/pip/pip.conf .pip/pip.conf; do
  [ -f "$HOME/$file" ] || continue
  mkdir -p "$root/root/$(dirname "$file")"
  cp "$HOME/$file" "$root/root/$file"
  copied+=("~/$file")
done
say "given $(ls /usr/local/share/ca-certificates 2>/dev/null | wc -l) local CA certificates${copied:+ and ${copied[*]}}"

mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"

git clone -q --no-hardlinks "$repo" "$root/root/gameconv"
git -C "$root/root/gameconv" checkout -q --detach "$commit"
if [ ${#commands[@]} -eq 0 ]; then
  mapfile -t commands < <(awk '/^```sh/ { block = 1; next } block && /^```/ { exit } block' \
    "$root/root/gameconv/README.md" | sed 's/[[:space:]]*#.*$//' | grep .)
fi
say "clone of $(git rev-parse --short "$commit") in /root/gameconv; ${cpus:-$(nproc)} cores"

rm -rf "$logs"
mkdir -p "$logs"
pin=()
[ -z "$cpus" ] || pin=(taskset -c "0-$((cpus - 1))")
failed=0
results=()
n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  say "$command"
  start=$SECONDS
  # In the background, so that a signal to this script is handled at once
  # (bash waits for a command in the foreground before its trap); the trap
  # ends what runs in the root.
  set +e
  ("${pin[@]}" chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    TERM="${TERM:-dumb}" LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/gameconv && eval "$1"' sh "$command" 2>&1 | tee "$logs/$n.log") &
  wait $!
  status=$?
  set -e
  time=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    results+=("passed  $command ($time s)")
  else
    failed=$((failed + 1))
    results+=("FAILED  $command ($time s, status $status)")
  fi
done
if [ -d "$root/root/gameconv/build/logs" ]; then
  cp -r "$root/root/gameconv/build/logs" "$logs/logs"
fi
for line in "${results[@]}"; do say "$line"; done
say "output in build/fresh-root/ (N.log a command, logs/ the root clone's build/logs/)"
[ "$failed" -eq 0 ]
