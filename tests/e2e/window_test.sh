#!/usr/bin/env bash
# The application opens one centred window holding the 500 x 500 editor, and its close button
# quits it and leaves the settings file behind.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/window"
e2e_launch_app "$app"

screenshot "window.png"

[ "$WINDOW_WIDTH" -eq $((500 + 2 * BORDER)) ] || fail "window is $WINDOW_WIDTH wide"
[ "$WINDOW_HEIGHT" -eq $((500 + TITLE_BAR_HEIGHT + 2 * BORDER)) ] || fail "window is $WINDOW_HEIGHT high"

# With no settings yet the window is centred on the screen at its own size.
[ "$WINDOW_X" -eq $((SCREEN_WIDTH / 2 - WINDOW_WIDTH / 2)) ] || fail "window x is $WINDOW_X"
[ "$WINDOW_Y" -eq $((SCREEN_HEIGHT / 2 - WINDOW_HEIGHT / 2)) ] || fail "window y is $WINDOW_Y"

# The close button is the right-most square of the framework's title bar.
press_close_button
wait_for_exit
[ "$APP_EXIT_STATUS" -eq 0 ] || fail "the application exited with status $APP_EXIT_STATUS"

settings="$APP_HOME/.config/Kelvor Project.settings"
[ -f "$settings" ] || fail "no settings file at $settings"
cp "$settings" "$ARTIFACTS/"

# The saved processor state is never empty, so the entry holds a positive byte count.
state="$(grep -o 'name="filterState" val="[^"]*"' "$settings")" || fail "no filterState entry"
count="${state#*val=\"}"
count="${count%%.*}"
[ "$count" -gt 0 ] || fail "filterState encodes $count bytes"
grep -q 'name="windowX"' "$settings" || fail "no windowX entry"

echo "PASS: centred ${WINDOW_WIDTH}x${WINDOW_HEIGHT} window at ${WINDOW_X},${WINDOW_Y}; settings saved with a ${count}-byte state"
