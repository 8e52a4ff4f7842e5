#!/usr/bin/env bash
# "Load a saved state..." of a file that cannot be read reports it and changes nothing; choosing a
# folder only opens the folder. Either way the instrument goes on playing.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/unreadable-state"
E2E_AS_OTHER_USER=1 e2e_launch_app "$app"

locked="$APP_HOME/locked.kelvor"
echo '<KelvorState/>' >"$locked"
# Root reads everything, so as root the application runs as another user and the file is given
# away; any other user cannot read a file of its own with no permissions.
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$locked"
fi
chmod 000 "$locked"
mkdir -p "$APP_HOME/a folder.kelvor"

# The file dialog shows the folder it is in, in the box at its top, ending in "/a folder.kelvor"
# once it has opened that folder (the path before it is a random temporary name, and OCR may read
# the list's arrow after it as letters, or miss a dot or a slash: only letters and digits are
# compared).
dialog_shows_folder()
{
    local dialog dx dy dw dh text
    dialog="$(wait_for_window '^Load a saved state$' 1)" || { SAW="no dialog"; return 1; }
    read -r dx dy dw dh < <(window_geometry "$dialog")
    text="$(read_screen_text "$1" $((dx + 22)) $((dy + 50)) $((dw - 160)) 22)"
    SAW="the folder '$text'"
    [[ "$(echo "$text" | tr -cd '[:alnum:]')" == *"afolderkelvor"* ]]
}

choose_option "Load a saved state..."
choose_file "Load a saved state" "$locked"
alert="$(wait_for_window '^Error whilst loading$')" || fail "no 'Error whilst loading' message"
read -r ax ay aw ah < <(window_geometry "$alert")
expect_on_screen unreadable.png "the message" \
    screen_text_is "Couldn't read from the specified file!" $((ax + 75)) $((ay + 60)) $((aw - 85)) 24
point_at_window '^Error whilst loading$'
press_keys Return
wait_for_window_gone '^Error whilst loading$'

# A folder cannot be loaded: the dialog opens it instead, and "Cancel" leaves the dialog.
choose_option "Load a saved state..."
enter_file_name "Load a saved state" "$APP_HOME/a folder.kelvor"
xdotool mousemove "$CONFIRM_X" "$CONFIRM_Y" click 1
expect_on_screen folder.png "the dialog's folder after choosing a folder" dialog_shows_folder
no_window '^Error whilst loading$' || fail "choosing a folder raised an error message"
cancel_file_dialog "Load a saved state"
wait_for_window_gone '^Load a saved state$'

titles="$(visible_window_titles)"
[ "$titles" = "Kelvor Project" ] || fail "windows open: $(echo "$titles" | tr '\n' '|')"
click_editor 250 250
wait_for_note_lines 1
[ "$(note_lines)" -eq 1 ] || fail "the instrument did not play after the failed loads"

echo "PASS: an unreadable file is reported, a folder is not loaded, and play goes on"
