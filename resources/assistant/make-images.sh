#!/bin/sh
# Draws the help browser's pictures into resources/assistant/images with ImageMagick, in the
# look of the application's own (resources/make-images.sh): the same colours, soft edges.
# The PNG files are committed; the build never runs this script. Rerun it after a change here:
#   resources/assistant/make-images.sh
set -eu

. "$(dirname "$0")/../picture-drawing.sh"
cd "$(dirname "$0")/images"
mkdir -p mac win

FONT_BOLD=DejaVu-Sans-Bold

OLIVE='#93a070'
OLIVE_DARK='#5d6a3c'
GREEN='#3f8f2a'
GREEN_EDGE='#2f6b1f'
RED='#b3321f'
RED_EDGE='#7d2114'
BLUE='#3f74c4'
BLUE_EDGE='#27518f'
GREY='#6d7279'
GREY_EDGE='#4d5560'
PAPER='#fbfbf8'

# Coordinates below are on the large canvas of S times the size: 88 for a 22-pixel tool bar
# icon, 64 for a 16-pixel one, 128 for a 32-pixel one.


# icon OUT SIZE DRAW-ARGUMENTS...
icon() {
    out=$1 size=$2; shift 2
    convert -size $((size*S))x$((size*S)) xc:none "$@" -resize ${size}x${size} "$out"
}

# A magnifier over the 88 canvas, for find and the two zooms; extra drawing goes in the lens.
magnifier() {
    out=$1; shift
    icon "$out" 22 \
        -fill none -stroke "$GREY_EDGE" -strokewidth 12 -draw 'stroke-linecap round line 56,56 78,78' \
        -fill 'rgba(255,255,255,0.9)' -stroke "$BLUE_EDGE" -strokewidth 7 -draw 'circle 36,36 36,12' \
        "$@"
}

# An arrow to the left or right in the 88 canvas, for previous and next.
arrow() {
    out=$1 points=$2
    icon "$out" 22 \
        -fill "$GREEN" -stroke "$GREEN_EDGE" -strokewidth 4 -draw "stroke-linejoin round polygon $points"
}

# Tool bar, 22 x 22.
icon mac/print.png 22 \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 3 -draw 'rectangle 24,8 64,40' \
    -fill '#b9bec6' -stroke "$GREY_EDGE" -strokewidth 4 -draw 'roundrectangle 8,34 80,66 6,6' \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 3 -draw 'rectangle 22,56 66,82' \
    -stroke '#9aa0a8' -strokewidth 3 -draw 'line 30,66 58,66' -draw 'line 30,74 52,74' \
    -fill "$GREEN" -stroke none -draw 'circle 70,44 70,40'
icon mac/editcopy.png 22 \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 3 -draw 'rectangle 10,8 50,60' \
    -stroke '#9aa0a8' -draw 'line 18,20 42,20' -draw 'line 18,30 42,30' -draw 'line 18,40 34,40' \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 3 -draw 'rectangle 36,28 78,80' \
    -stroke '#9aa0a8' -draw 'line 44,40 70,40' -draw 'line 44,50 70,50' -draw 'line 44,60 70,60' -draw 'line 44,70 60,70'
magnifier mac/find.png
magnifier mac/zoomin.png \
    -stroke "$GREEN_EDGE" -strokewidth 7 -draw 'line 24,36 48,36' -draw 'line 36,24 36,48'
magnifier mac/zoomout.png \
    -stroke "$RED_EDGE" -strokewidth 7 -draw 'line 24,36 48,36'
icon mac/home.png 22 \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 4 -draw 'rectangle 18,40 70,80' \
    -fill "$RED" -stroke "$RED_EDGE" -strokewidth 4 -draw 'stroke-linejoin round polygon 6,44 44,8 82,44' \
    -fill "$OLIVE_DARK" -stroke none -draw 'rectangle 36,56 52,80'
arrow mac/prev.png '8,44 42,12 42,32 80,32 80,56 42,56 42,76'
arrow mac/next.png '80,44 46,12 46,32 8,32 8,56 46,56 46,76'
icon mac/whatsthis.png 22 \
    -fill white -stroke black -strokewidth 3 -draw 'stroke-linejoin round polygon 8,6 8,62 22,50 32,72 42,67 32,46 50,46' \
    -fill "$BLUE" -stroke none -font "$FONT_BOLD" -pointsize 54 -gravity NorthWest -annotate +46+18 '?'
# Sync with the contents: a contents list with a round arrow beside it.
icon mac/synctoc.png 22 \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 3 -draw 'rectangle 4,6 44,82' \
    -stroke "$OLIVE_DARK" -strokewidth 4 -draw 'line 12,20 36,20' -draw 'line 18,34 38,34' \
    -draw 'line 18,48 38,48' -draw 'line 12,62 36,62' \
    -fill none -stroke "$BLUE" -strokewidth 7 \
    -draw "stroke-linejoin round stroke-linecap round polyline $(arc 64 44 17 -60 200)" \
    -fill "$BLUE" -stroke none -draw 'polygon 40,30 56,42 38,50'

# Tabs, the find bar and the contents tree, 16 x 16.
icon win/book.png 16 \
    -fill "$BLUE" -stroke "$BLUE_EDGE" -strokewidth 4 -draw 'roundrectangle 10,6 54,58 4,4' \
    -fill "$PAPER" -stroke none -draw 'rectangle 14,50 54,56' \
    -fill "$BLUE_EDGE" -draw 'rectangle 10,6 18,58' \
    -fill 'rgba(255,255,255,0.8)' -draw 'rectangle 26,16 46,22'
icon win/addtab.png 16 \
    -fill "$GREEN" -stroke "$GREEN_EDGE" -strokewidth 3 \
    -draw 'roundrectangle 26,8 38,56 3,3' -draw 'roundrectangle 8,26 56,38 3,3' \
    -stroke none -draw 'rectangle 27,27 37,37'
icon win/closetab.png 16 \
    -fill none -stroke "$GREY" -strokewidth 10 -draw 'stroke-linecap round line 16,16 48,48' -draw 'stroke-linecap round line 48,16 16,48'
icon close.png 16 \
    -fill none -stroke "$RED" -strokewidth 9 -draw 'stroke-linecap round line 16,16 48,48' -draw 'stroke-linecap round line 48,16 16,48'
# The search went round the end of the page and began again at the other end.
icon wrap.png 16 \
    -fill none -stroke "$OLIVE_DARK" -strokewidth 7 \
    -draw "stroke-linejoin round stroke-linecap round polyline 52,8 52,40 20,40" \
    -fill "$OLIVE_DARK" -stroke none -draw 'polygon 4,40 24,24 24,56'

# The documentation sets of the built-in profile, 16 x 16.
icon toolkit.png 16 \
    -fill "$GREEN" -stroke "$GREEN_EDGE" -strokewidth 3 -draw 'roundrectangle 6,6 58,58 10,10' \
    -fill white -stroke none -font "$FONT_BOLD" -pointsize 40 -gravity Center -annotate +0+0 'T'
icon formeditor.png 16 \
    -fill "$PAPER" -stroke "$GREY_EDGE" -strokewidth 4 -draw 'rectangle 6,8 58,56' \
    -fill "$BLUE" -stroke none -draw 'rectangle 8,10 56,20' \
    -fill "$OLIVE" -draw 'rectangle 14,28 36,34' -draw 'rectangle 14,40 50,46'
icon translator.png 16 \
    -fill "$OLIVE" -stroke "$OLIVE_DARK" -strokewidth 3 -draw 'stroke-linejoin round polygon 4,6 60,6 60,44 30,44 16,58 18,44 4,44' \
    -fill white -stroke none -font "$FONT_BOLD" -pointsize 34 -gravity North -annotate +0+2 'A'

# The help browser itself: an open book with a question mark, 32 x 32 for its window and
# 128 x 128 for its about box.
for size in 32 128; do
    convert -size 256x256 xc:none \
        -fill "$BLUE" -stroke "$BLUE_EDGE" -strokewidth 8 -draw 'roundrectangle 12,40 244,228 20,20' \
        -fill "$PAPER" -stroke '#c9cfb5' -strokewidth 4 \
        -draw 'polygon 24,48 124,60 124,212 24,200' -draw 'polygon 232,48 132,60 132,212 232,200' \
        -stroke "$OLIVE" -strokewidth 6 \
        -draw 'line 40,84 108,92' -draw 'line 40,112 108,120' -draw 'line 40,140 108,148' -draw 'line 40,168 108,176' \
        -fill "$BLUE_EDGE" -stroke none -font "$FONT_BOLD" -pointsize 150 -gravity Center -annotate +54+8 '?' \
        -resize ${size}x${size} assistant-$size.png
done
mv assistant-32.png assistant.png

# The help window's icon, which the launcher sets: a blue disc with a question mark, as the
# application's help button, 32 x 32.
icon ajudaIcon.png 32 \
    -fill "$BLUE" -stroke "$BLUE_EDGE" -strokewidth 6 -draw 'circle 64,64 64,6' \
    -fill none -stroke 'rgba(255,255,255,0.35)' -strokewidth 6 -draw 'circle 64,64 64,18' \
    -stroke none -fill white -font "$FONT_BOLD" -pointsize 92 -gravity Center -annotate +2+4 '?'

# Strip time stamps and other chunks so a rerun gives identical files.
for f in $(find . -name '*.png'); do
    mogrify -strip -define png:exclude-chunks=date,time "$f"
done
