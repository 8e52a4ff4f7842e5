#!/usr/bin/env bash
# Measures how soon the window answers a key while the world is busy: the triangle spinning at its
# fastest R step (2 pi rad/s) with 300 balls, then filled to the ball limit (1,000), where ticks
# overrun; key 4 then builds the empty square. The time runs from the key to the moment the first
# shot of the window that shows the square began (the window showed it by then or while the shot
# was taken; how long a shot takes is not the instrument's time). The shots, back to back, share
# the machine with the application, as a screen recorder would.
# Prints the median and p99 with 300 balls, then with 1,000, in milliseconds.
#   tests/benchmarks/key_answer.sh <application> [presses]
source "$(dirname "$0")/../e2e/lib.sh"

app="$1"
presses="${2:-5}"
e2e_start_display "$(mktemp -d)"
e2e_launch_app "$app"

# The square stands on a corner: row 190 crosses its two upper sides near x 190 and x 310, and
# nothing between them. Screenshots here are of the window alone.
shows_square()
{
    local left=0 right=0 middle=0 x
    for x in $(convert "$ARTIFACTS/$1" -crop "500x1+$BORDER+$((BORDER + TITLE_BAR_HEIGHT + 190))" +repage txt:- \
        | awk 'index($0, "#8080E6") { split($1, at, ","); print at[1] }'); do
        if [ "$x" -ge 183 ] && [ "$x" -le 197 ]; then left=1
        elif [ "$x" -ge 303 ] && [ "$x" -le 317 ]; then right=1
        elif [ "$x" -ge 200 ] && [ "$x" -le 300 ]; then middle=1
        fi
    done
    [ $left -eq 1 ] && [ $right -eq 1 ] && [ $middle -eq 0 ]
}

# Presses key 4, shoots the window as fast as it can and prints the time to the first shot that
# shows the square. The shots are looked at only after each second of shooting, so that looking
# takes no time from the application while it may still be answering; up to 20 s.
time_key_4()
{
    local start count=0 checked=0 times=() i
    start=$(date +%s%N)
    xdotool key 4
    while [ $(($(date +%s%N) - start)) -lt 20000000000 ]; do
        count=$((count + 1))
        times+=("$(date +%s%N)")
        import -window "$WINDOW_ID" "$ARTIFACTS/key-4-$count.png"
        [ $((times[count - 1] - times[checked])) -ge 1000000000 ] || continue
        for i in $(seq $((checked + 1)) "$count"); do
            shows_square "key-4-$i.png" && echo $(((times[i - 1] - start) / 1000000)) && return 0
        done
        checked=$count
    done
    fail "key 4 showed no square within 20 s"
}

# Builds a new triangle, spins it at 2 pi rad/s and clicks $1 times at its middle; waits until
# the note lines reach $2 or, with $2 "limit", until the ball limit is reported once more.
fill()
{
    local limits
    limits="$(grep -c '^Ball limit reached' "$ARTIFACTS/app.stderr" || true)"
    press_keys 3 r r r r r r r r
    xdotool mousemove "$((EDITOR_X + 250))" "$((EDITOR_Y + 250))"
    xdotool click --repeat "$1" --delay 1 1
    for _ in $(seq 600); do
        if [ "$2" = limit ]; then
            [ "$(grep -c '^Ball limit reached' "$ARTIFACTS/app.stderr" || true)" -gt "$limits" ] && break
        else
            [ "$(note_lines)" -ge "$2" ] && break
        fi
        sleep 0.1
    done
    # The spin throws the balls at the sides for a moment before the key.
    sleep 1
}

# Prints the median and the p99 of numbers.
median_p99()
{
    local sorted count
    sorted=($(printf '%s\n' "$@" | sort -n))
    count=${#sorted[@]}
    echo "${sorted[$((count / 2))]} ${sorted[$((count - 1 - count / 100))]}"
}

with_300=()
for _ in $(seq "$presses"); do
    fill 300 $(($(note_lines) + 300))
    with_300+=("$(time_key_4)")
done
full=()
for _ in $(seq "$presses"); do
    fill 1100 limit
    full+=("$(time_key_4)")
done
echo "$(median_p99 "${with_300[@]}") $(median_p99 "${full[@]}")"
rm -rf "$ARTIFACTS"
