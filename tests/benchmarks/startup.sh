#!/usr/bin/env bash
# Measures how long the application takes from its launch to its first painted window under
# Xvfb: the window is up and the triangle is drawn. Prints "median p99" in milliseconds.
#   tests/benchmarks/startup.sh <application> [launches]
source "$(dirname "$0")/../e2e/lib.sh"

app="$1"
launches="${2:-7}"
e2e_start_display "$(mktemp -d)"

samples=()
for _ in $(seq "$launches"); do
    rm -rf "$APP_HOME/.config"
    start=$(date +%s%N)
    HOME="$APP_HOME" "$app" >/dev/null 2>&1 &
    APP_PID=$!

    painted=""
    for _ in $(seq 400); do
        window="$(xdotool search --onlyvisible --name '^Kelvor Project$' 2>/dev/null | head -n1)" || true
        if [ -n "$window" ]; then
            read -r x y _ _ < <(window_geometry "$window")
            # The triangle's top side, at editor pixel (250, 190), in Box2D's kinematic blue.
            colour="$(import -window root -crop "1x1+$((x + BORDER + 250))+$((y + BORDER + TITLE_BAR_HEIGHT + 190))" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1)"
            if [ "$colour" = "#8080E6" ]; then
                painted=$(date +%s%N)
                break
            fi
        fi
        sleep 0.005
    done

    [ -n "$painted" ] || fail "the window was never painted"
    samples+=($(((painted - start) / 1000000)))
    kill "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
done

sorted=($(printf '%s\n' "${samples[@]}" | sort -n))
count=${#sorted[@]}
echo "${sorted[$((count / 2))]} ${sorted[$((count - 1 - count / 100))]}"
