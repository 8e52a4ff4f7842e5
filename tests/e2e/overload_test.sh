#!/usr/bin/env bash
# A burst of clicks drops a few hundred balls into the triangle spinning at its fastest R step;
# the window still answers: key 4 shows the empty square. Then the triangle filled to the ball
# limit at the same spin, where ticks overrun: key 4 still shows the empty square. How soon it
# shows is a figure of scripts/benchmark.sh, not a verdict here.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/overload"
e2e_launch_app "$app"

kinematic_blue="8080E6"
balls=300

# Prints the editor columns of a screenshot's editor row whose colour is the polygon's blue.
blue_columns()
{
    convert "$ARTIFACTS/$1" -crop "500x1+$EDITOR_X+$((EDITOR_Y + $2))" +repage txt:- \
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

# The balls are shown, all $1 but the few that the spin may throw out past a side, in a polygon
# that is no square.
balls_without_square()
{
    local text
    text="$(read_text "$2" 10 400 260 30)"
    SAW="the count line '$text'"
    [[ "$text" =~ ^"Number of balls: "([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -le "$1" ] && [ "${BASH_REMATCH[1]}" -ge $(($1 - 10)) ] || return 1
    ! shows_square "$2" || { SAW="a square with $SAW"; return 1; }
}

# The empty square is shown.
empty_square()
{
    count_is 0 "$1" || return 1
    shows_square "$1" || { SAW="no square with $SAW"; return 1; }
}

# Clicks as fast as the X server takes them at the middle of the polygon.
click_burst()
{
    xdotool mousemove "$((EDITOR_X + 250))" "$((EDITOR_Y + 250))"
    xdotool click --repeat "$1" --delay 1 1
}

# Eight R presses: the fastest spin, a full turn a second.
press_keys r r r r r r r r
click_burst "$balls"
wait_for_note_lines "$balls"
[ "$(note_lines)" -eq "$balls" ] || fail "$balls clicks printed $(note_lines) note lines"
expect_on_screen spinning.png "$balls balls spinning" balls_without_square "$balls"
press_keys 4
expect_on_screen after-key-4.png "key 4 with $balls balls spinning" empty_square
result="$balls balls spinning at 2 pi rad/s: key 4 showed the empty square"

# Under a sanitizer the engine runs several times slower than the instrument does: the full
# polygon is run on the Release build only.
if [ -z "${ASAN_OPTIONS:-}" ]; then
    limit_line="Ball limit reached (1000): new balls are ignored until some leave"
    press_keys 3 r r r r r r r r
    click_burst 1100
    # A loaded machine takes the clicks slowly: only a wait with no new ball at all is a fault.
    deadline=$((SECONDS + SCREEN_WAIT_SECONDS)) seen="$(note_lines)"
    until grep -qF "$limit_line" "$ARTIFACTS/app.stderr"; do
        [ "$(note_lines)" -eq "$seen" ] || { seen="$(note_lines)"; deadline=$((SECONDS + SCREEN_WAIT_SECONDS)); }
        [ "$SECONDS" -lt "$deadline" ] || fail "the ball limit was not reached: $(note_lines) note lines, none new for $SCREEN_WAIT_SECONDS s"
        sleep 0.1
    done
    expect_on_screen full.png "the triangle filled to the limit" balls_without_square 1000
    press_keys 4
    expect_on_screen after-full-key-4.png "key 4 with the triangle full" empty_square
    result="$result; so did it with 1,000"
fi

echo "PASS: $result"
