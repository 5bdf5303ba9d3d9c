#!/usr/bin/env bash
# Runs two builds of gameconv and gamemap on every kept fuzz input and
# reports every difference, so that a change that must keep the database
# text byte for byte shows what it did change:
#   fuzz/compare.sh OLD_BUILD_DIR NEW_BUILD_DIR
# gameconv runs with no flag, -v and -s, each to standard output and to a
# file; gamemap in its three forms. For gameconv everything but the ending
# (standard output less a last line that is a message, standard error, the
# output file) must be the same, and an output file the new build does not
# create must have been empty; each run whose ending alone differs is counted
# by its old and new ending, any other difference fails. gamemap's
# differences are counted by the lines that differ.
set -uo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "${1:?old build folder}")
new=$(realpath "${2:?new build folder}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export LC_ALL=C

# run SIDE PROGRAM ARGS...: standard output, standard error, the file "out"
# (as SIDE.file) and the status of one run, in $work, the program invoked
# under its own name.
run() {
  local side=$1 program=$2
  shift 2
  rm -f "$work/$side.file" "$work/out"
  (cd "$work" && exec -a "$(basename "$program")" "$program" "$@" >"$work/$side.stdout" 2>"$work/$side.stderr")
  echo $? >"$work/$side.status"
  if [ -f "$work/out" ]; then mv "$work/out" "$work/$side.file"; fi
}

# Splits SIDE.stdout of gameconv into SIDE.body (everything but a last line
# that is a message) and prints the ending: the status and that message.
ending() {
  local last
  last=$(tail -n 1 "$work/$1.stdout")
  if [[ $last == gameconv:* ]]; then
    head -c -$((${#last} + 1)) "$work/$1.stdout" >"$work/$1.body"
  else
    cp "$work/$1.stdout" "$work/$1.body"
    last=""
  fi
  echo "status $(cat "$work/$1.status") ${last:-(no message)}"
}

same_run() {
  local part
  for part in stdout stderr status; do cmp -s "$work/old.$part" "$work/new.$part" || return 1; done
  if [ -f "$work/old.file" ] || [ -f "$work/new.file" ]; then cmp -s "$work/old.file" "$work/new.file" || return 1; fi
}

inputs=0 runs=0 differing_inputs=0 faults=0
declare -A endings=()
for input in fuzz/corpus/* fuzz/found/*/*; do
  inputs=$((inputs + 1))
  cp "$input" "$work/image"
  differs=0
  for flags in "" "-v" "-s"; do
    for destination in stdout file; do
      words=($flags image)
      [ "$destination" = file ] && words+=(out)
      run old "$old/gameconv" "${words[@]}"
      run new "$new/gameconv" "${words[@]}"
      runs=$((runs + 1))
      same_run && continue
      differs=1
      old_ending=$(ending old)
      new_ending=$(ending new)
      note=""
      if [ -f "$work/old.file" ] && [ ! -f "$work/new.file" ]; then
        # An output the new build no longer creates must have been empty.
        [ -s "$work/old.file" ] && note="the old output file held text"
        [ -z "$note" ] && new_ending+=", no output file"
      elif [ -f "$work/new.file" ] && ! cmp -s "$work/old.file" "$work/new.file"; then
        note="the output file differs"
      fi
      cmp -s "$work/old.body" "$work/new.body" || note="standard output differs before the ending"
      cmp -s "$work/old.stderr" "$work/new.stderr" || note="standard error differs"
      if [ -n "$note" ]; then
        faults=$((faults + 1))
        echo "FAULT $input: gameconv ${words[*]}: $note"
        continue
      fi
      key="gameconv ${flags:-no flag} to $destination: [$old_ending] -> [$new_ending]"
      endings[$key]=$((${endings[$key]:-0} + 1))
    done
  done
  for form in "" "-j" "-r"; do
    run old "$old/gamemap" $form image
    run new "$new/gamemap" $form image
    runs=$((runs + 1))
    same_run && continue
    differs=1
    key="gamemap ${form:-text}: $(diff "$work/old.stdout" "$work/new.stdout" | grep '^[<>]' | tr '\n' ' ')"
    cmp -s "$work/old.status" "$work/new.status" ||
      key+=" status $(cat "$work/old.status") -> $(cat "$work/new.status")"
    cmp -s "$work/old.stderr" "$work/new.stderr" || key+=" standard error differs"
    endings[$key]=$((${endings[$key]:-0} + 1))
  done
  differing_inputs=$((differing_inputs + differs))
done

for key in "${!endings[@]}"; do printf '%5d  %s\n' "${endings[$key]}" "$key"; done | sort -k2
echo "$inputs inputs, $runs runs; $differing_inputs inputs differ; $faults faults"
[ $faults = 0 ]
