#!/bin/bash
# Builds the signal processing for arm64 with Debian's cross compiler (g++-aarch64-linux-gnu,
# installed by scripts/install-deps.sh), so that it keeps building on machines without x86:
# - every source of src/audio/dsp and of its tests compiles, with the options the build gives
#   the signal processing (passed in by the test);
# - none of them holds a fused multiply-add, which would change the bits against x86-64;
# - ShiftTone links with the time-domain shifter's objects. (The phase vocoder's objects need
#   FFTW for arm64, which Debian installs only on arm64 itself, so they are compiled, not linked.)
# The compiler's warnings are shown; an error, a fused multiply-add or a failed link fails.
#
# usage: build-for-arm64.sh <source dir> <work dir> <compiler option>...
set -u
src=$1
work=$2
shift 2
options=("$@")
cxx=aarch64-linux-gnu-g++
tools=aarch64-linux-gnu

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "$cxx is not installed: scripts/install-deps.sh installs it"
    exit 1
fi

rm -rf "$work"
mkdir -p "$work"
dsp="$src/src/audio/dsp"
sources=("$dsp"/*.cpp "$dsp"/tests/*.cpp "$dsp"/tests/cross/*.cpp)

compile() {
    local name
    name=$(basename "${1%.cpp}")
    if ! "$cxx" "${options[@]}" -I"$dsp" -I"$src/tests/support" -c "$1" -o "$work/$name.o" 2> "$work/$name.log"; then
        cat "$work/$name.log"
        echo "does not compile for arm64: $1"
        return 1
    fi
    cat "$work/$name.log"
}

# A few at a time: the test suite runs beside.
status=0
running=0
for source in "${sources[@]}"; do
    compile "$source" &
    if ((++running >= 4)); then
        wait -n || status=1
        ((running--))
    fi
done
while ((running > 0)); do
    wait -n || status=1
    ((running--))
done
[ $status -eq 0 ] || exit 1

for object in "$work"/*.o; do
    if ! "$tools-objdump" -f "$object" | grep -q "architecture: aarch64"; then
        echo "not an arm64 object: $object"
        exit 1
    fi
    fused=$("$tools-objdump" -d --no-show-raw-insn "$object" | grep -cE $'\t(fn?madd|fn?msub|fmla|fmls)\\s')
    if [ "$fused" -ne 0 ]; then
        echo "$fused fused multiply-adds in $(basename "$object"): the arm64 results would differ from x86-64's"
        exit 1
    fi
done

if ! "$cxx" -o "$work/shift_tone" "$work/ShiftTone.o" "$work/PSOLA.o" "$work/STATSEG.o" "$work/TRANSFORM.o" \
        "$work/WINDOW.o" "$work/SIMDLEVEL.o" -lm; then
    echo "the time-domain shifter does not link for arm64"
    exit 1
fi
if ! "$tools-objdump" -f "$work/shift_tone" | grep -q "architecture: aarch64"; then
    echo "not an arm64 program: $work/shift_tone"
    exit 1
fi
echo "${#sources[@]} files compiled for arm64 without a fused multiply-add; shift_tone linked"
exit 0
