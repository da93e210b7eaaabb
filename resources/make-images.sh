#!/bin/sh
# Draws the application's pictures into resources/images with ImageMagick.
# The PNG files are committed; the build never runs this script. Rerun it after a change here:
#   resources/make-images.sh
set -eu

. "$(dirname "$0")/picture-drawing.sh"
cd "$(dirname "$0")/images"
mkdir -p help options systemtray appicons

FONT_BOLD=DejaVu-Sans-Bold
FONT=DejaVu-Sans

# Colours shared by every picture: the olive of the sliders' highlight, a green for play,
# a red for stop and neutral greys for anything inactive.
OLIVE='#93a070'
OLIVE_DARK='#5d6a3c'
GREEN_TOP='#8fd16a'
GREEN_BOT='#3f8f2a'
GREEN_EDGE='#2f6b1f'
RED_TOP='#f08a7a'
RED_BOT='#b3321f'
RED_EDGE='#7d2114'
GREY_TOP='#eeeeee'
GREY_BOT='#c4c4c4'
GREY_EDGE='#9a9a9a'
GREY_TEXT='#8c8c8c'



# button OUT TOP BOTTOM EDGE SYMBOL SYMBOL_COLOUR TEXT TEXT_COLOUR PRESSED
#   81 x 24 rounded button with a gradient, a gloss on its upper half, a symbol and a word.
button() {
    out=$1 top=$2 bottom=$3 edge=$4 symbol=$5 symcol=$6 text=$7 textcol=$8 pressed=$9
    w=$((81 * S)) h=$((24 * S)) r=$((6 * S))
    if [ "$pressed" = yes ]; then grad="$bottom-$top"; gloss=0.10; dy=$S; else grad="$top-$bottom"; gloss=0.35; dy=0; fi
    # The word starts 26 pixels in and keeps 4 clear of the right edge; a word too long for the
    # 51 pixels between gets a smaller size.
    size=$((9 * S))
    width=$(convert -font "$FONT_BOLD" -pointsize $size label:"$text" -format %w info:)
    room=$((51 * S))
    [ "$width" -gt "$room" ] && size=$((size * room / width))
    case $symbol in
        play) shape="polygon $((9*S)),$((6*S+dy)) $((9*S)),$((18*S+dy)) $((20*S)),$((12*S+dy))" ;;
        stop) shape="roundrectangle $((9*S)),$((7*S+dy)) $((19*S)),$((17*S+dy)) $S,$S" ;;
    esac
    convert -size ${w}x${h} gradient:"$grad" \
        \( -size ${w}x${h} xc:none -fill white -draw "roundrectangle 0,0 $((w-1)),$((h-1)) $r,$r" \) \
        -alpha off -compose CopyOpacity -composite -compose Over \
        \( -size ${w}x$((h/2)) xc:none -fill "rgba(255,255,255,$gloss)" \
           -draw "roundrectangle $((2*S)),$((S)) $((w-2*S)),$((h/2+2*S)) $((4*S)),$((4*S))" \) \
        -geometry +0+0 -composite \
        -fill none -stroke "$edge" -strokewidth $S \
        -draw "roundrectangle $((S/2)),$((S/2)) $((w-1-S/2)),$((h-1-S/2)) $r,$r" \
        -stroke "rgba(0,0,0,0.25)" -strokewidth $((S/2)) -fill "$symcol" -draw "$shape" \
        -stroke none -fill "$textcol" -font "$FONT_BOLD" -pointsize $size \
        -gravity West -annotate +$((26*S))+$((dy)) "$text" \
        -resize 81x24 "$out"
}

button play-enable.png   "$GREEN_TOP" "$GREEN_BOT" "$GREEN_EDGE" play white          INICIAR white no
button play-over.png     '#b4ec8e'    '#55ad38'    "$GREEN_EDGE" play white          INICIAR white no
button play-active.png   "$GREEN_TOP" "$GREEN_BOT" "$GREEN_EDGE" play '#e9ffd0'      'A CORRER' '#e9ffd0' yes
button play-disable.png  "$GREY_TOP"  "$GREY_BOT"  "$GREY_EDGE"  play "$GREY_TEXT"   INICIAR "$GREY_TEXT" no
button stop-enable.png   "$RED_TOP"   "$RED_BOT"   "$RED_EDGE"   stop white          PARAR white no
button stop-over.png     '#ffab9d'    '#d0442e'    "$RED_EDGE"   stop white          PARAR white no
button stop-disable.png  "$GREY_TOP"  "$GREY_BOT"  "$GREY_EDGE"  stop "$GREY_TEXT"   PARAR "$GREY_TEXT" no

# Plot panel toggles, 11 x 11: a plus (open the panel) and a minus (close it) in a small box.
toggle() {
    out=$1 sign=$2
    w=$((11 * S))
    bar="rectangle $((3*S)),$((5*S)) $((8*S-1)),$((6*S-1))"
    [ "$sign" = plus ] && bar="$bar rectangle $((5*S)),$((3*S)) $((6*S-1)),$((8*S-1))"
    convert -size ${w}x${w} xc:none \
        \( -size $((w-2*S))x$((w-2*S)) gradient:'#ffffff-#dde3cc' \) -geometry +$S+$S -composite \
        -fill none -stroke "$OLIVE_DARK" -strokewidth $S \
        -draw "roundrectangle $((S/2)),$((S/2)) $((w-1-S/2)),$((w-1-S/2)) $((2*S)),$((2*S))" \
        -stroke none -fill "$OLIVE_DARK" -draw "$bar" \
        -resize 11x11 "$out"
}
toggle expand.png plus
toggle collapse.png minus

# Plot panels: a soft rounded panel that holds the plot and its scale row.
panel() {
    out=$1 top=$2 bottom=$3
    convert -size 489x130 xc:none \
        \( -size 489x130 gradient:"$top-$bottom" \
           \( -size 489x130 xc:none -fill white -draw "roundrectangle 0,0 488,129 8,8" \) \
           -alpha off -compose CopyOpacity -composite \) -compose Over -composite \
        -fill none -stroke '#b9c19f' -strokewidth 1 -draw "roundrectangle 0.5,0.5 488.5,129.5 8,8" \
        -stroke 'rgba(255,255,255,0.8)' -draw "line 8,1.5 480,1.5" \
        "$out"
}
panel timeplot.png '#f7f8f2' '#dfe4cf'
panel specplot.png '#f5f7f2' '#dae2d0'

# The plot canvas: a near-white screen with a faint vertical shade.
convert -size 446x92 gradient:'#ffffff-#eef1e6' \
    -fill none -stroke '#c9cfb5' -strokewidth 1 -draw "rectangle 0,0 445,91" \
    innerplot.png

# Footer picture, 179 x 27.
convert -size 179x27 gradient:'#fbfbf8-#e3e6da' \
    -font "$FONT" -pointsize 11 -fill '#6f7858' -gravity Center -annotate +0+0 '© Orvenna Research' \
    orvennacopyright.png

# icon OUT SIZE DRAW-ARGUMENTS...: draws on a canvas S times SIZE and scales it down.
icon() {
    out=$1 size=$2; shift 2
    convert -size $((size*S))x$((size*S)) xc:none "$@" -resize ${size}x${size} "$out"
}

# Help: a blue disc with a question mark.
icon help/help_16x16.png 16 \
    -fill '#3f74c4' -stroke '#27518f' -strokewidth 3 -draw 'circle 32,32 32,3' \
    -stroke none -fill white -font "$FONT_BOLD" -pointsize 46 -gravity Center -annotate +1+2 '?'

# Options: a grey gear wheel.
icon options_16x16.png 16 \
    -fill '#6d7279' -stroke none \
    -draw 'translate 32,32 rectangle -6,-30 6,30' \
    -draw 'translate 32,32 rotate 45 rectangle -6,-30 6,30' \
    -draw 'translate 32,32 rotate 90 rectangle -6,-30 6,30' \
    -draw 'translate 32,32 rotate 135 rectangle -6,-30 6,30' \
    -draw 'circle 32,32 32,10' \
    -fill '#e9ecef' -draw 'circle 32,32 32,22'

# Application icon: a sound wave on an olive rounded square, in the three sizes a window icon
# comes in (the tray uses the smallest).
for size in 16 32 48; do
    convert -size 256x256 xc:none \
        -fill "$OLIVE" -stroke "$OLIVE_DARK" -strokewidth 12 -draw 'roundrectangle 8,8 247,247 48,48' \
        -fill none -stroke white -strokewidth 24 \
        -draw 'stroke-linejoin round stroke-linecap round polyline 40,128 68,128 88,72 112,184 136,48 160,208 184,96 200,128 216,128' \
        -resize ${size}x${size} appicons/kalvoro_${size}x${size}.png
done

# Tray menu entries.
icon systemtray/restore-tray.png 16 \
    -fill white -stroke '#4d5560' -strokewidth 4 -draw 'rectangle 6,10 58,54' \
    -fill "$OLIVE" -stroke none -draw 'rectangle 8,12 56,22'
icon systemtray/play-tray.png 16 \
    -fill "$GREEN_BOT" -stroke "$GREEN_EDGE" -strokewidth 3 -draw 'stroke-linejoin round polygon 14,8 14,56 54,32'
icon systemtray/stop-tray.png 16 \
    -fill "$RED_BOT" -stroke "$RED_EDGE" -strokewidth 3 -draw 'roundrectangle 10,10 54,54 6,6'
# Bypass: the signal skips the processing block; crossed out on the entry that turns the
# bypass off again.
icon systemtray/bypassenable-tray.png 16 \
    -fill none -stroke '#8a8a8a' -strokewidth 5 -draw 'line 0,46 22,46' -draw 'line 42,46 64,46' \
    -fill '#c4c4c4' -stroke '#7a7a7a' -strokewidth 3 -draw 'roundrectangle 22,34 42,58 4,4' \
    -fill none -stroke '#3f74c4' -strokewidth 6 \
    -draw "stroke-linejoin round stroke-linecap round path 'M 8,44 L 8,14 L 54,14 L 54,30'" \
    -fill '#3f74c4' -stroke none -draw 'polygon 44,28 64,28 54,44'
icon systemtray/bypassdisable-tray.png 16 \
    -fill none -stroke '#8a8a8a' -strokewidth 5 -draw 'line 0,46 22,46' -draw 'line 42,46 64,46' \
    -fill '#c4c4c4' -stroke '#7a7a7a' -strokewidth 3 -draw 'roundrectangle 22,34 42,58 4,4' \
    -fill none -stroke '#9aa3b5' -strokewidth 6 \
    -draw "stroke-linejoin round stroke-linecap round path 'M 8,44 L 8,14 L 54,14 L 54,30'" \
    -fill '#9aa3b5' -stroke none -draw 'polygon 44,28 64,28 54,44' \
    -stroke "$RED_BOT" -strokewidth 7 -draw 'stroke-linecap round line 6,6 58,58'

# Close: a red disc with a white cross (also the exit button's icon).
icon systemtray/close-tray.png 32 \
    -fill "$RED_BOT" -stroke "$RED_EDGE" -strokewidth 5 -draw 'circle 64,64 64,6' \
    -fill none -stroke 'rgba(255,255,255,0.35)' -strokewidth 6 -draw "stroke-linejoin round stroke-linecap round polyline $(arc 64 64 46 205 335)" \
    -stroke white -strokewidth 14 -draw 'stroke-linecap round line 42,42 86,86' -draw 'stroke-linecap round line 86,42 42,86'

# Options dialog: a loudspeaker with sound waves, 80 x 86.
convert -size $((80*S))x$((86*S)) xc:none \
    -fill '#55606c' -stroke '#343b43' -strokewidth 6 \
    -draw 'stroke-linejoin round polygon 16,132 56,132 120,72 120,272 56,212 16,212' \
    -fill none -stroke "$OLIVE" -strokewidth 20 \
    -draw "stroke-linejoin round stroke-linecap round polyline $(arc 128 172 56 -42 42)" \
    -draw "stroke-linejoin round stroke-linecap round polyline $(arc 128 172 108 -42 42)" \
    -draw "stroke-linejoin round stroke-linecap round polyline $(arc 128 172 160 -42 42)" \
    -resize 80x86 options/logo-som.png

# Options dialog's advanced-section toggle: an amber disc with an arrow pointing right
# (section closed) or down (section open).
icon options/warningexpand.png 16 \
    -fill '#f0a830' -stroke '#b57710' -strokewidth 3 -draw 'circle 32,32 32,3' \
    -fill white -stroke none -draw 'polygon 24,16 24,48 46,32'
icon options/warningcollapse.png 16 \
    -fill '#f0a830' -stroke '#b57710' -strokewidth 3 -draw 'circle 32,32 32,3' \
    -fill white -stroke none -draw 'polygon 16,24 48,24 32,46'

# Strip time stamps and other chunks so a rerun gives identical files.
for f in $(find . -name '*.png'); do
    mogrify -strip -define png:exclude-chunks=date,time "$f"
done
