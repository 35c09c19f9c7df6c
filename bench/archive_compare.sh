#!/usr/bin/env bash
# Times archiving against the outside tools that do the same work, on the same trees in the same run, with a
# warm cache: a folder archive against `cp -a SRC DST && sync`, on the same disk and onto another file
# system, and an SSH archive against a hand-run `tar | ssh tar` to a loopback sshd (started here, as root).
# Trees: 100,000 files of 4 KiB in 100 folders, and two files of 1 GiB. Each round runs each pair one
# after the other; the table shows the median wall time, the throughput and the largest peak memory.
# The hashing share of a folder archive is what its hashing costs, as if none of it ran beside anything
# else (SHA-256 over the bytes the copy reads anyway, on one thread, plus the read-back of the whole tree),
# against the time of `cp -a && sync`; "archive / cp -a" is what the archive costs in all.
#
#     bench/archive_compare.sh [ROUNDS] [ARCHIVE_BENCH]
#
# SAME_DISK (default /var/tmp) holds the trees; OTHER_DISK (default /dev/shm) is the other file system.
# SMALL_FOLDERS (default 100) sets the size of the small tree, in folders of 1,000 files.
# ARCHIVE_BENCH defaults to build/release/bench/archive_bench (see bench/README.md).
set -euo pipefail

rounds=${1:-3}
bench=$(realpath "${2:-build/release/bench/archive_bench}")
same=${SAME_DISK:-/var/tmp}
other=${OTHER_DISK:-/dev/shm}

for tool in /usr/bin/time /usr/sbin/sshd /usr/bin/ssh /usr/bin/ssh-keygen "$bench"; do
  [[ -x $tool ]] || { echo "archive_compare.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "$same/archive-bench.XXXXXX")
far=$(mktemp -d "$other/archive-bench.XXXXXX")
sshd_pid=
cleanup() {
  [[ -n $sshd_pid ]] && kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$work" "$far"
}
trap cleanup EXIT

export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
trash=$XDG_DATA_HOME/Trash
mkdir -p "$HOME" "$work/src" "$work/times"

echo "making the trees in $work"
mkdir -p "$work/src/small"
for ((d = 0; d < ${SMALL_FOLDERS:-100}; d++)); do
  mkdir "$work/src/small/d$d"
  head -c $((1000 * 4096)) /dev/urandom | (cd "$work/src/small/d$d" && split -b 4096 -a 3 -d - f)
done
mkdir -p "$work/src/large"
head -c 1G /dev/urandom >"$work/src/large/one.bin"
head -c 1G /dev/urandom >"$work/src/large/two.bin"
sync

# A loopback server with throwaway keys, and an `ssh` that reaches it for both sides of the comparison.
mkdir -p /run/sshd "$work/ssh" "$work/tools" "$work/remote"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/client_key"
cp "$work/ssh/client_key.pub" "$work/ssh/authorized_keys"
port=$((20000 + RANDOM % 20000))
cat >"$work/ssh/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
PidFile none
CONF
/usr/sbin/sshd -D -e -f "$work/ssh/sshd_config" 2>"$work/ssh/log" &
sshd_pid=$!
echo "[127.0.0.1]:$port $(cat "$work/ssh/host_key.pub")" >"$work/ssh/known_hosts"
cat >"$work/ssh/config" <<CONF
Host *
  Port $port
  IdentityFile $work/ssh/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
CONF
printf '#!/bin/sh\nexec /usr/bin/ssh -F %s "$@"\n' "$work/ssh/config" >"$work/tools/ssh"
chmod +x "$work/tools/ssh"
export MOSSGATE_TOOLS_DIR=$work/tools
user=$(id -un)
for ((i = 0; i < 100; i++)); do
  "$work/tools/ssh" -o BatchMode=yes -l "$user" 127.0.0.1 true 2>/dev/null && break
  sleep 0.1
done

# One timed run: appends "wall_seconds peak_kilobytes" to the record of NAME.
# Each run starts with nothing left to write, so that its own sync writes only its own copy.
run() {
  local name=$1
  shift
  sync
  /usr/bin/time -f '%e %M' -o "$work/times/last" "$@" >"$work/times/$name.out"
  cat "$work/times/last" >>"$work/times/$name.times"
}

# The archive sent the original to the Trash: put it back for the next round.
untrash() {
  mv "$trash/files/$1" "$work/src/$1"
  rm -f "$trash/info/$1.trashinfo"
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for ((round = 1; round <= rounds; round++)); do
  for tree in small large; do
    for place in same other; do
      target=$work/dst && [[ $place == other ]] && target=$far/dst
      mkdir -p "$target"
      run "cp-$tree-$place" sh -c 'cp -a "$1" "$2"/ && sync' sh "$work/src/$tree" "$target"
      rm -rf "$target"/*
      run "archive-$tree-$place" "$bench" folder "$work/src/$tree" "$target"
      # "archived in TOTAL s (CHECK s after the copy)"
      sed -E 's/^archived in ([0-9.]+) s \(([0-9.]+) s after.*/\1 \2/' "$work/times/archive-$tree-$place.out" \
        >>"$work/times/phases-$tree-$place"
      untrash "$tree"
      rm -rf "$target"/* "$target"/.??* 2>/dev/null || true
    done
    # "hashing H s on one thread (while copying), K s to check the copy"
    "$bench" hash "$work/src/$tree" | sed -E 's/^hashing ([0-9.]+) s.*, ([0-9.]+) s to check.*/\1 \2/' \
      >>"$work/times/hash-$tree"
    run "tarssh-$tree" sh -c 'tar -C "$1" -cf - "$2" | "$3" -o BatchMode=yes -l "$4" 127.0.0.1 "tar -C $5 -xf -"' \
      sh "$work/src" "$tree" "$work/tools/ssh" "$user" "$work/remote"
    rm -rf "$work/remote"/*
    run "ssh-$tree" "$bench" ssh "$work/src/$tree" "$user" 127.0.0.1 "$work/remote"
    untrash "$tree"
    rm -rf "$work/remote"/* "$work/remote"/.??* 2>/dev/null || true
  done
done

median_of() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range_wall() { cut -d' ' -f1 "$work/times/$1.times" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
median_wall() { cut -d' ' -f1 "$work/times/$1.times" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_mb() { cut -d' ' -f2 "$work/times/$1.times" | sort -g | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

echo "$rounds rounds, $(nproc) processors; same disk: $same ($(stat -f -c %T "$same")), other: $other ($(stat -f -c %T "$other"))"
printf '%-22s %10s %12s %10s %14s\n' run 'wall (s)' 'min-max' 'MB/s' 'peak RSS (MB)'
for tree in small large; do
  bytes=$(du -sb "$work/src/$tree" | cut -f1)
  for name in cp-$tree-same archive-$tree-same cp-$tree-other archive-$tree-other tarssh-$tree ssh-$tree; do
    wall=$(median_wall "$name")
    printf '%-22s %10s %12s %10s %14s\n' "$name" "$wall" "$(range_wall "$name")" "$(awk -v b="$bytes" -v w="$wall" 'BEGIN { printf "%.0f", b / w / 1e6 }')" "$(peak_mb "$name")"
  done
  for place in same other; do
    awk -v a="$(median_wall "archive-$tree-$place")" -v c="$(median_wall "cp-$tree-$place")" -v n="$tree-$place" \
      'BEGIN { printf "archive / cp -a    %-12s = %.2f\n", n, a / c }'
  done
  awk -v a="$(median_wall "ssh-$tree")" -v c="$(median_wall "tarssh-$tree")" -v n="$tree" \
    'BEGIN { printf "ssh / tar|ssh      %-12s = %.2f\n", n, a / c }'
  for place in same other; do
    awk -v h="$(cut -d' ' -f1 "$work/times/hash-$tree" | median_of)" \
      -v k="$(cut -d' ' -f2 "$work/times/hash-$tree" | median_of)" -v c="$(median_wall "cp-$tree-$place")" \
      -v n="$tree-$place" \
      'BEGIN { printf "hashing / copy     %-12s = (%.2f s + %.2f s read-back) / %.2f s = %.0f %%\n", n, h, k, c, 100 * (h + k) / c }'
    awk '{ print $2 }' "$work/times/phases-$tree-$place" | median_of | xargs printf 'after the copy     %-12s = %s s (read-back while the copy is written to disk)\n' "$tree-$place"
  done
done
echo "load average at the start: $load_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "last archive: $(cat "$work/times/archive-small-same.out")"
echo "last ssh archive: $(cat "$work/times/ssh-small.out")"
