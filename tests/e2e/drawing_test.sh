#!/usr/bin/env bash
# The real window shows the world in Box2D's debug colours and the ball count in white.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/drawing"
e2e_launch_app "$app"

# Box2D's debug colours: static bodies (0.5, 0.9, 0.5), kinematic ones (0.5, 0.5, 0.9).
wall_green="80E680"
kinematic_blue="8080E6"

# The triangle's flat top side lies at world y 1.52, pixel row 190, from x 146 to 354; the walls
# lie on the editor's edges; the count line reads 0.
world_drawn()
{
    local x
    for x in 150 250 350; do
        pixel_is "$x" 190 "$kinematic_blue" "$1" || { SAW="the triangle's top side: $SAW"; return 1; }
    done
    pixel_is 0 250 "$wall_green" "$1" || { SAW="the left wall: $SAW"; return 1; }
    pixel_is 499 250 "$wall_green" "$1" || { SAW="the right wall: $SAW"; return 1; }
    pixel_is 450 499 "$wall_green" "$1" || { SAW="the bottom wall: $SAW"; return 1; }
    count_is 0 "$1" || { SAW="the count line: $SAW"; return 1; }
}

expect_on_screen world.png "the world in debug colours" world_drawn

echo "PASS: triangle, walls and 'Number of balls: 0' drawn"
