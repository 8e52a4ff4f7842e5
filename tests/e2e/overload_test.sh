#!/usr/bin/env bash
# A burst of clicks drops a few hundred balls into the triangle spinning at its fastest R step;
# the window still answers at once: key 4 shows the empty square within half a second. Then the
# triangle filled to the ball limit at the same spin, where ticks overrun: key 4 shows the empty
# square within a second.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/overload"
e2e_launch_app "$app"

kinematic_blue="8080E6"
balls=300

# Prints the editor columns of a window shot's row whose colour is the polygon's blue.
blue_columns()
{
    convert "$ARTIFACTS/$1" -crop "500x1+$BORDER+$((BORDER + TITLE_BAR_HEIGHT + $2))" +repage txt:- \
        | awk -v blue="#$kinematic_blue" 'index($0, blue) { split($1, at, ","); print at[1] }'
}

# The square stands on a corner: row 190 crosses its two upper sides near x 190 and x 310, and
# nothing between them (the triangle's top side runs across the whole row).
shows_square()
{
    local left=0 right=0 middle=0 x
    for x in $(blue_columns "$1" 190); do
        if [ "$x" -ge 183 ] && [ "$x" -le 197 ]; then left=1
        elif [ "$x" -ge 303 ] && [ "$x" -le 317 ]; then right=1
        elif [ "$x" -ge 200 ] && [ "$x" -le 300 ]; then middle=1
        fi
    done
    [ $left -eq 1 ] && [ $right -eq 1 ] && [ $middle -eq 0 ]
}

# Presses a key, then shoots the window as fast as it can for 2 seconds and finds the first shot
# that passes the check. Sets SHOT to it and ELAPSED_MS to the time from the key to the moment
# that shot began to take the picture: the window showed it by then or while the shot was taken,
# and how long a screenshot takes is not the instrument's time.
time_key_until()
{
    local key="$1" check="$2" name="$3" start count=0 times=()
    start=$(date +%s%N)
    xdotool key "$key"
    while [ $(($(date +%s%N) - start)) -lt 2000000000 ]; do
        count=$((count + 1))
        times+=("$(date +%s%N)")
        import -window "$WINDOW_ID" "$ARTIFACTS/$name-$count.png"
    done
    SHOT=""
    local i
    for i in $(seq 1 "$count"); do
        if "$check" "$name-$i.png"; then
            SHOT="$name-$i.png"
            ELAPSED_MS=$(((times[i - 1] - start) / 1000000))
            return 0
        fi
    done
    return 1
}

# Clicks as fast as the X server takes them at the middle of the polygon.
click_burst()
{
    xdotool mousemove "$((EDITOR_X + 250))" "$((EDITOR_Y + 250))"
    sleep 0.1
    xdotool click --repeat "$1" --delay 1 1
}

# Eight R presses: the fastest spin, a full turn a second.
press_keys r r r r r r r r
click_burst "$balls"
wait_for_note_lines "$balls"
[ "$(note_lines)" -eq "$balls" ] || fail "$balls clicks printed $(note_lines) note lines"
import -window "$WINDOW_ID" "$ARTIFACTS/spinning.png"
shows_square "spinning.png" && fail "a square is shown before key 4"

time_key_until 4 shows_square after-key-4 || fail "key 4 did not show the square"
# How fast is a figure of the Release build; under a sanitizer only what it shows is checked.
if [ -z "${ASAN_OPTIONS:-}" ]; then
    [ "$ELAPSED_MS" -le 500 ] || fail "the square showed ${ELAPSED_MS} ms after key 4"
fi
text="$(read_screen_text "$SHOT" 10 "$((BORDER + TITLE_BAR_HEIGHT + 400))" 260 30)"
[ "$text" = "Number of balls: 0" ] || fail "the count line reads '$text' with the square"
result="$balls balls spinning at 2 pi rad/s: key 4 showed the empty square within $ELAPSED_MS ms"

# Under a sanitizer the engine runs several times slower than the instrument does: the full
# polygon's timing is measured on the Release build only.
if [ -z "${ASAN_OPTIONS:-}" ]; then
    limit_line="Ball limit reached (1000): new balls are ignored until some leave"
    press_keys 3 r r r r r r r r
    click_burst 1100
    for _ in $(seq 1 200); do
        grep -qF "$limit_line" "$ARTIFACTS/app.stderr" && break
        sleep 0.1
    done
    grep -qF "$limit_line" "$ARTIFACTS/app.stderr" || fail "the ball limit was not reached"
    import -window "$WINDOW_ID" "$ARTIFACTS/full.png"

    shows_square "full.png" && fail "a square is shown before key 4"

    time_key_until 4 shows_square after-full-key-4 || fail "key 4 did not show the square with the triangle full"
    [ "$ELAPSED_MS" -le 1000 ] || fail "the square showed ${ELAPSED_MS} ms after key 4 with the triangle full"
    text="$(read_screen_text "$SHOT" 10 "$((BORDER + TITLE_BAR_HEIGHT + 400))" 260 30)"
    [ "$text" = "Number of balls: 0" ] || fail "the count line reads '$text' with the square"
    result="$result; 1,000 balls: key 4 showed the empty square within $ELAPSED_MS ms"
fi

echo "PASS: $result"
