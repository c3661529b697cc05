#!/usr/bin/env bash
# Lists on a full disk (a small tmpfs as the working folder): a list that does
# not fit is not left truncated under its name, the run says so and ends with
# code 47; with room enough the same lists are written whole. Needs root to
# mount the tmpfs; skipped otherwise.
set -euo pipefail
source "$(dirname "$0")/tmux-support.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

disk=$work/disk
mkdir -p "$disk" "$work/logs" "$work/input"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=32k tmpfs "$disk" 2>/dev/null; then
    echo "full disk lists: skipped (needs root to mount a tmpfs)"
    exit 0
fi
trap 'umount "$disk" 2>/dev/null || true; tmux_stop; rm -rf "$work"' EXIT

# 300 packages that do not exist, with long names: each list is about 60 KB, twice what the disk holds.
list=$work/input/packages.txt
: >"$list"
pad=$(printf 'x%.0s' $(seq 1 180))
for n in $(seq -w 1 300); do
    printf 'C:\\missing\\%s_%s.vpl\r\n' "$pad" "$n" >>"$list"
done
vf=$(winepath -w "$list")
logs=$(winepath -w "$work/logs")

run_in_disk() {
    (cd "$disk" && wine "$QUARN_BUILD_DIR/bin/quarn.exe" -vf "$vf" -pl "$logs" -sf -ss -sv \
        </dev/null 2>&1) || return $?
}

# A small disk: the lists cannot be written whole.
set +e
output=$(run_in_disk)
code=$?
set -e
[ $code = 47 ] || fail "full disk: exit $code\n$output"
grep -qF "Error: the file containing paths to failed variants (quarn_ListOfFailedVariants_00.txt) could not be written in the current directory." <<<"$output" ||
    fail "no error for the failed list:\n$output"
grep -qF "ERROR: A list file of the run could not be written." <<<"$output" || fail "no message"
leftovers=$(ls -A "$disk")
[ -z "$leftovers" ] || fail "files left on the full disk: $leftovers"

# Room enough: both lists whole, every line of the input in each.
umount "$disk"
mount -t tmpfs -o size=1m tmpfs "$disk"
set +e
output=$(run_in_disk)
code=$?
set -e
[ $code = 0 ] || fail "roomy disk: exit $code\n$output"
sort "$list" >"$work/expected"
for written in quarn_ListOfFailedVariants_01.txt quarn_ListOfVariantsToResume_01.txt; do
    [ -f "$disk/$written" ] || fail "$written missing: $(ls "$disk")"
    sort "$disk/$written" | cmp -s - "$work/expected" || fail "$written is not whole"
done
echo "full disk lists: ok"
