#!/usr/bin/env bash
# Runs a script of the host's root in a virtual machine: Debian's kernel under qemu's software
# emulation, the host's root shared read-only, OUTPUT shared writable as /tmp/output. Prints the
# console and exits with the script's status.
# Usage: tests/vm/run.sh OUTPUT SCRIPT [ARGUMENT ...]   (arguments hold no spaces or commas)
set -euo pipefail

output="$(mkdir -p "$1" && cd "$1" && pwd)"
script="$(realpath "$2")"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"

kernel="$(ls /boot/vmlinuz-* | sort -V | tail -n1)"
version="${kernel#/boot/vmlinuz-}"
# Named by what goes into it, so that a changed first process makes a new image.
image="$output/boot-$version-$(cat "$here/init" "$here/image.sh" | sha1sum | cut -c1-8).img"
[ -s "$image" ] || "$here/image.sh" "$version" "$image"

arguments="$(IFS=,; echo "$*")"
console="$output/console.log"
# Far longer than a run takes; a guest that hangs is stopped and fails.
timeout --foreground -k 10 "${KELVOR_VM_SECONDS:-840}" \
    qemu-system-x86_64 -accel tcg -cpu max -m 1024 -smp "${KELVOR_VM_CPUS:-2}" -kernel "$kernel" -initrd "$image" \
    -append "console=ttyS0 quiet panic=-1 kelvor.run=$script kelvor.args=$arguments" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$output,mount_tag=output,security_model=none,multidevs=remap" \
    -nographic -serial mon:stdio -no-reboot -nodefaults </dev/null | tee "$console" || true

status="$(sed -n 's/^kelvor-vm: exit status \([0-9]*\).*/\1/p' "$console" | tail -n1)"
[ -n "$status" ] || { echo "FAIL: the virtual machine ended without the script's status" >&2; exit 1; }
exit "$status"
