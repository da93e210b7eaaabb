#!/bin/bash
# Builds the WAV reader's fuzz target with clang's libFuzzer (AddressSanitizer and UBSan on)
# and runs it for a short while from a seed corpus made here. Any crash, out-of-bounds access
# or broken invariant fails the run.
#
# usage: run-wave-reader-fuzz.sh <source dir> <work dir> <seconds>
set -u
src=$1
work=$2
seconds=${3:-25}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is not installed: fuzzing skipped"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/corpus" "$work/files" "$work/artifacts"

# shellcheck disable=SC2046
if ! clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        $(pkg-config --cflags Qt5Core) -I"$src/src/audio" -I"$src/src/files" \
        "$src/src/audio/tests/fuzz/WaveReaderFuzz.cpp" "$src/src/audio/WaveStream.cpp" "$src/src/files/RegularFile.cpp" \
        $(pkg-config --libs Qt5Core) -o "$work/wave_reader_fuzz" 2> "$work/build.log"; then
    cat "$work/build.log"
    exit 1
fi

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
fmt() { # channels rate bits [tag]
    printf 'fmt '; le32 16; le16 "${4:-1}"; le16 "$1"; le32 "$2"; le32 $(($2 * $1 * $3 / 8)); le16 $(($1 * $3 / 8)); le16 "$3"
}
data() { # bytes of sample data
    printf 'data'; le32 "$1"; head -c "$1" /dev/urandom
}
riff() { # body file
    printf 'RIFF'; le32 $(($(stat -c %s "$1") + 4)); printf 'WAVE'; cat "$1"
}

{ fmt 1 22050 16; data 64; } > "$work/body1"
{ fmt 2 44100 16; data 96; } > "$work/body2"
{ fmt 1 11025 8; data 33; printf '\0'; } > "$work/body3"
{ printf 'LIST'; le32 9; printf 'INFOabcde\0'; fmt 1 32000 16; printf 'fact'; le32 4; le32 16; data 32; } > "$work/body4"
{ data 40; fmt 1 22050 16; } > "$work/body5"
{ fmt 1 22050 32 3; data 16; } > "$work/body6"
for i in 1 2 3 4 5 6; do riff "$work/body$i" > "$work/corpus/seed$i.wav"; done
head -c 44 "$work/corpus/seed1.wav" > "$work/corpus/header-only.wav"

# The target rewrites its input file for every run: in memory where the system offers it.
files="$work/files"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    files=$(mktemp -d /dev/shm/wave-fuzz.XXXXXX) && trap 'rm -rf "$files"' EXIT
fi

cd "$work" || exit 1
WAVE_FUZZ_DIR="$files" ASAN_OPTIONS=detect_leaks=0 ./wave_reader_fuzz \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" > "$work/fuzz.log" 2>&1
status=$?
grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "$work/fuzz.log" | tail -1
if [ $status -ne 0 ]; then
    grep -v '^Formato de audio nao suportado' "$work/fuzz.log" | tail -60
    echo "fuzzing failed; inputs in $work/artifacts"
    exit 1
fi
echo "no crash in ${seconds} s"
exit 0
