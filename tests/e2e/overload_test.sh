#!/usr/bin/env bash
# A burst of clicks drops a few hundred balls into the triangle spinning at its fastest R step;
# the window still answers at once: key 4 shows the empty square within half a second.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/overload"
e2e_launch_app "$app"

kinematic_blue="8080E6"
balls=300

# Prints the editor columns of a screenshot's row whose colour is the polygon's blue.
blue_columns()
{
    convert "$ARTIFACTS/$1" -crop "500x1+$EDITOR_X+$((EDITOR_Y + $2))" +repage txt:- \
        | awk -v blue="#$kinematic_blue" 'index($0, blue) { split($1, at, ","); print at[1] }'
}

# The square stands on a corner: row 190 crosses its two upper sides near x 190 and x 310, and
# nothing between them (the triangle's top side runs across the whole row).
shows_square()
{
    local columns
    columns="$(blue_columns "$1" 190 | tr '\n' ' ')"
    local left=0 right=0 middle=0 x
    for x in $columns; do
        if [ "$x" -ge 183 ] && [ "$x" -le 197 ]; then left=1
        elif [ "$x" -ge 303 ] && [ "$x" -le 317 ]; then right=1
        elif [ "$x" -ge 200 ] && [ "$x" -le 300 ]; then middle=1
        fi
    done
    [ $left -eq 1 ] && [ $right -eq 1 ] && [ $middle -eq 0 ]
}

# Eight R presses: the fastest spin, a full turn a second.
press_keys r r r r r r r r

# The clicks come as fast as the X server takes them; each one drops a ball and prints its note.
xdotool mousemove "$((EDITOR_X + 250))" "$((EDITOR_Y + 250))"
sleep 0.1
xdotool click --repeat "$balls" --delay 1 1
wait_for_note_lines "$balls"
[ "$(note_lines)" -eq "$balls" ] || fail "$balls clicks printed $(note_lines) note lines"
screenshot "spinning.png"
shows_square "spinning.png" && fail "a square is shown before key 4"

start=$(date +%s%N)
xdotool key 4
shot=""
for attempt in $(seq 1 40); do
    screenshot "after-key-$attempt.png"
    taken=$(date +%s%N)
    if shows_square "after-key-$attempt.png"; then
        shot="after-key-$attempt.png"
        break
    fi
done
[ -n "$shot" ] || fail "key 4 did not show the square"
elapsed_ms=$(((taken - start) / 1000000))
[ "$elapsed_ms" -le 500 ] || fail "the square showed ${elapsed_ms} ms after key 4"

text="$(read_text "$shot" 10 400 260 30)"
[ "$text" = "Number of balls: 0" ] || fail "the count line reads '$text' with the square"

echo "PASS: $balls balls spinning at 2 pi rad/s; key 4 showed the empty square within ${elapsed_ms} ms"
