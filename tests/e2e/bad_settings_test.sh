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

for name in broken-xml truncated not-xml empty wrong-types huge-positions largest-int negative; do
    mkdir -p "$APP_HOME/.config"
    settings_case "$name" >"$APP_HOME/.config/Kelvor Project.settings"
    cp "$APP_HOME/.config/Kelvor Project.settings" "$ARTIFACTS/$name.settings"

    e2e_launch_app "$app"
    screenshot "$name.png"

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
    wait_for_exit 15
    [ "$APP_EXIT_STATUS" -eq 0 ] || fail "$name: the application exited with status $APP_EXIT_STATUS"

    # What it saved on the way out is readable again.
    grep -q '<PROPERTIES>' "$APP_HOME/.config/Kelvor Project.settings" || fail "$name: no valid settings were saved"
    rm -rf "$APP_HOME/.config"
    echo "$name: window at $WINDOW_X,$WINDOW_Y, played, quit"
done

echo "PASS: every broken settings file was survived"
