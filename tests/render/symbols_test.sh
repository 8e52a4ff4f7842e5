#!/usr/bin/env bash
# The renderer holds the core and its own code, and no window's: no component, graphics context,
# look and feel, window system or plug-in processor of the framework's, nor the instrument's
# window, defined or called.
#   symbols_test.sh PROGRAM
set -euo pipefail

program="$1"
window='juce::(Component|ComponentPeer|Graphics|LookAndFeel|XWindowSystem|AudioProcessor|AudioProcessorEditor|Box2DRenderer)::|KelvorAudioProcessorEditor'

symbols="$(nm -C "$program")"

# The renderer's own code is there: the check reads real symbols.
if ! grep -q ' T Renderer::render' <<<"$symbols"; then
    echo "FAIL: $program holds no Renderer::render" >&2
    exit 1
fi

found="$(grep -oE "$window" <<<"$symbols" | sort -u || true)"

if [ -n "$found" ]; then
    echo "FAIL: $program holds window code:" >&2
    echo "$found" >&2
    exit 1
fi

echo "ok: $program"
