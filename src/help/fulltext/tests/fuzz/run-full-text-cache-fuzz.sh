#!/bin/bash
# Builds the full-text cache files' fuzz target with clang's libFuzzer (AddressSanitizer and
# UBSan on) and runs it for a short while from a seed corpus made here. Any crash, out-of-bounds
# access, oversized allocation or broken invariant fails the run.
#
# usage: run-full-text-cache-fuzz.sh <source dir> <work dir> <seconds>
set -u
src=$1
work=$2
seconds=${3:-20}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is not installed: fuzzing skipped"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"

fulltext="$src/src/help/fulltext"
caches="$src/src/help/caches"
# shellcheck disable=SC2046
if ! clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        $(pkg-config --cflags Qt5Core) -I"$fulltext" -I"$caches" -I"$src/src/files" \
        "$fulltext/tests/fuzz/FullTextCacheFuzz.cpp" "$fulltext/DictionaryFile.cpp" "$fulltext/DocumentListFile.cpp" \
        "$caches/CacheStream.cpp" "$src/src/files/RegularFile.cpp" $(pkg-config --libs Qt5Core) -o "$work/full_text_cache_fuzz" 2> "$work/build.log"; then
    cat "$work/build.log"
    exit 1
fi

be32() { printf "\\x$(printf %02x $((($1 >> 24) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $(($1 & 255)))"; }
be16() { printf "\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $(($1 & 255)))"; }
str() { # ASCII text as a data-stream string
    be32 $((${#1} * 2)); for ((i = 0; i < ${#1}; i++)); do printf '\0%s' "${1:i:1}"; done
}
record() { # term, then pairs of document number and frequency
    local term=$1; shift
    str "$term"; be32 $(($# / 2)); be32 $(($# / 2))
    while [ $# -gt 0 ]; do be16 "$1"; be16 "$2"; shift 2; done
}

{ printf '\0'; be32 2; str "file:/d/a.html"; str "file:/d/b.html"; } > "$work/corpus/documents"
{ printf '\0'; be32 0; } > "$work/corpus/no-documents"
{ printf '\1\2'; record ab 0 2 1 1; record casa 1 3; } > "$work/corpus/dictionary"
{ printf '\1\40'; record configuracao 0 1 3 7 31 2; record de 5 9; record x_1 2 1; } > "$work/corpus/dictionary32"
printf '\1\1' > "$work/corpus/empty-dictionary"

cd "$work" || exit 1
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=0 ./full_text_cache_fuzz \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" > "$work/fuzz.log" 2>&1
status=$?
grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "$work/fuzz.log" | tail -1
if [ $status -ne 0 ]; then
    tail -60 "$work/fuzz.log"
    echo "fuzzing failed; inputs in $work/artifacts"
    exit 1
fi
echo "no crash in ${seconds} s"
exit 0
