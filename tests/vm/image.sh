#!/usr/bin/env bash
# Builds the virtual machine's boot image: a static busybox and the kernel's virtio and 9p
# modules, whose /init mounts the host's root read-only and runs one command in it.
# Usage: tests/vm/image.sh KERNEL_VERSION IMAGE
set -euo pipefail

version="$1"
image="$2"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

mkdir -p "$root"/{bin,dev,proc,sys,host,modules}
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"

# Each module after the ones it needs, in the order modules.dep gives them.
modules=()
add_module()
{
    local name="$1" dependency
    for dependency in $(modinfo -k "$version" -F depends "$name" | tr ',' ' '); do
        add_module "$dependency"
    done
    local file
    file="$(modinfo -k "$version" -F filename "$name")"
    case " ${modules[*]-} " in *" $file "*) return ;; esac
    modules+=("$file")
}
for name in virtio_pci 9pnet_virtio 9p; do
    add_module "$name"
done

for file in "${modules[@]}"; do
    target="$root/modules/$(basename "${file%.xz}")"
    case "$file" in
        *.xz) xz -dc "$file" >"$target" ;;
        *) cp "$file" "$target" ;;
    esac
    echo "$(basename "$target")" >>"$root/modules/order"
done

cp "$here/init" "$root/init"
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$image"
