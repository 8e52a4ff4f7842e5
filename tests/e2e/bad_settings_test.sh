#!/usr/bin/env bash
# A settings file that is corrupt, truncated, of the wrong types or with absurd window positions:
# the instrument still starts with its window on the screen, plays, and quits cleanly.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/bad-settings"

valid='<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="filterState" val="3.AAAA"/>
  <VALUE name="windowX" val="100"/>
  <VALUE name="windowY" val="120"/>
  <VALUE name="audioSetup" val=""/>
  <VALUE name="shouldMuteInput" val="1"/>
</PROPERTIES>'

settings_case()
{
    case "$1" in
        broken-xml) printf '%s' '<?xml version="1.0"?><PROPERTIES><VALUE name="windowX" val="10"/><VALUE name=' ;;
        truncated) printf '%s' "${valid:0:120}" ;;
        not-xml) head -c 2048 /dev/urandom ;;
        empty) : ;;
        wrong-types) printf '%s' '<PROPERTIES><VALUE name="windowX" val="left"/><VALUE name="windowY" val="[]"/>
<VALUE name="filterState" val="!!not base64!!"/><VALUE name="audioSetup" val="&lt;DEVICESETUP deviceType=&quot;Nonsense&quot;"/>
<VALUE name="shouldMuteInput" val="maybe"/></PROPERTIES>' ;;
        huge-positions) printf '%s' '<PROPERTIES><VALUE name="windowX" val="99999999999999999999"/><VALUE name="windowY" val="-99999999999999999999"/></PROPERTIES>' ;;
        largest-int) printf '%s' '<PROPERTIES><VALUE name="windowX" val="2147483647"/><VALUE name="windowY" val="2147483647"/></PROPERTIES>' ;;
        negative) printf '%s' '<PROPERTIES><VALUE name="windowX" val="-2147483648"/><VALUE name="windowY" val="-5000"/></PROPERTIES>' ;;
    esac
}

# Prints the window position and whether there is a processor state ("x y state") of a settings
# file, read as XML; fails if it does not parse as the framework's properties.
saved_settings()
{
    /usr/bin/python3 - "$1" <<'PYTHON' 2>&1
import sys
import xml.etree.ElementTree as tree

root = tree.parse(sys.argv[1]).getroot()
if root.tag != "PROPERTIES":
    sys.exit(f"the root element is {root.tag}")
values = {value.get("name"): value.get("val") for value in root.iter("VALUE")}
# The state is stored as its byte count, a dot and the bytes in the framework's base 64.
size, _, data = values.get("filterState", "").partition(".")
state = "state" if size.isdigit() and int(size) > 0 and data else f"no state ({values.get('filterState')})"
print(values.get("windowX"), values.get("windowY"), state)
PYTHON
}

for name in broken-xml truncated not-xml empty wrong-types huge-positions largest-int negative; do
    mkdir -p "$APP_HOME/.config"
    settings_case "$name" >"$APP_HOME/.config/Kelvor Project.settings"
    cp "$APP_HOME/.config/Kelvor Project.settings" "$ARTIFACTS/$name.settings"

    e2e_launch_app "$app"

    # The whole window lies on the screen.
    [ "$WINDOW_X" -ge 0 ] && [ "$WINDOW_Y" -ge 0 ] \
        && [ $((WINDOW_X + WINDOW_WIDTH)) -le "$SCREEN_WIDTH" ] && [ $((WINDOW_Y + WINDOW_HEIGHT)) -le "$SCREEN_HEIGHT" ] \
        || fail "$name: window at $WINDOW_X,$WINDOW_Y is off the screen"

    # It plays: a click drops a ball and prints its note.
    before="$(note_lines)"
    click_editor 250 250
    wait_for_note_lines $((before + 1))
    [ "$(note_lines)" -eq $((before + 1)) ] || fail "$name: a click printed no note"

    press_close_button
    wait_for_exit
    [ "$APP_EXIT_STATUS" -eq 0 ] || fail "$name: the application exited with status $APP_EXIT_STATUS"

    # What it saved on the way out is its own and readable again: a properties file that parses,
    # with the window where it was and the processor's state, neither of which any input holds.
    cp "$APP_HOME/.config/Kelvor Project.settings" "$ARTIFACTS/$name.saved.settings"
    saved="$(saved_settings "$APP_HOME/.config/Kelvor Project.settings")" || fail "$name: the saved settings do not parse: $saved"
    [ "$saved" = "$WINDOW_X $WINDOW_Y state" ] \
        || fail "$name: the saved settings hold '$saved', not the window at $WINDOW_X,$WINDOW_Y and a state"
    rm -rf "$APP_HOME/.config"
    echo "$name: window at $WINDOW_X,$WINDOW_Y, played, quit"
done

echo "PASS: every broken settings file was survived"
