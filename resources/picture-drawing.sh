# Shared by the picture scripts (resources/make-images.sh, resources/assistant/make-images.sh),
# sourced before they draw.

# Pictures are drawn at four times their size and scaled down, so that small shapes get
# smooth edges.
S=4

# arc CX CY R FROM TO: the points of a circular arc (angles in degrees, 0 = right, clockwise),
# for a polyline: ImageMagick's own arcs and elliptical paths close themselves into chords.
arc() {
    awk -v cx="$1" -v cy="$2" -v r="$3" -v a0="$4" -v a1="$5" 'BEGIN {
        for (i = 0; i <= 24; i++) {
            a = (a0 + (a1 - a0) * i / 24) * 3.14159265 / 180
            printf "%.1f,%.1f ", cx + r * cos(a), cy + r * sin(a)
        }
    }'
}
