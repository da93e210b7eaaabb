#!/bin/sh
# Runs one test with a HOME, configuration, cache and runtime folder made for this run alone.
#
#   run-in-fresh-home.sh <folder for the runs' homes> <test name> <test executable> [arguments...]
#
# A HOME that outlives its run lets a run lean on what an earlier one left (a settings file
# damaged by a crashed run makes every later run fail, whatever the code), so each run gets a
# new folder: removed after a pass, kept after a failure for a look, its path said on stderr.
# Servers the test starts inherit the environment, so they find the same folders.
# XDG_RUNTIME_DIR is mode 0700: PulseAudio and PipeWire refuse a runtime folder others can read.
set -u

if [ "$#" -lt 3 ]; then
    echo "usage: $0 <homes folder> <test name> <test executable> [arguments...]" >&2
    exit 2
fi
root=$1
name=$2
shift 2

mkdir -p "$root" || exit 1
home=$(mktemp -d "$root/$name.XXXXXX") || exit 1
mkdir "$home/config" "$home/runtime" || exit 1
chmod 0700 "$home/runtime" || exit 1

HOME=$home
XDG_CONFIG_HOME=$home/config
XDG_CACHE_HOME=$home/.cache
XDG_DATA_HOME=$home/.local/share
XDG_STATE_HOME=$home/.local/state
XDG_RUNTIME_DIR=$home/runtime
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR

"$@"
status=$?

if [ "$status" -eq 0 ]; then
    rm -rf "$home"
else
    echo "$name: exit status $status; its HOME is kept for inspection: $home" >&2
fi
exit "$status"
