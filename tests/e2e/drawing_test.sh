#!/usr/bin/env bash
# The real window shows the world in Box2D's debug colours and the ball count in white.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/drawing"
e2e_launch_app "$app"
screenshot "world.png"

# Box2D's debug colours: static bodies (0.5, 0.9, 0.5), kinematic ones (0.5, 0.5, 0.9).
wall_green="80E680"
kinematic_blue="8080E6"

# The triangle's flat top side lies at world y 1.52, pixel row 190, from x 146 to 354.
for x in 150 250 350; do
    expect_colour "$(editor_pixel world.png "$x" 190)" "$kinematic_blue" "the triangle's top side at x $x"
done

# The walls lie on the editor's edges.
expect_colour "$(editor_pixel world.png 0 250)" "$wall_green" "the left wall"
expect_colour "$(editor_pixel world.png 499 250)" "$wall_green" "the right wall"
expect_colour "$(editor_pixel world.png 450 499)" "$wall_green" "the bottom wall"

text="$(read_text world.png 10 400 260 30)"
[ "$text" = "Number of balls: 0" ] || fail "the count line reads '$text'"

echo "PASS: triangle, walls and '$text' drawn"
