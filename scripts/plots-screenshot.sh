#!/bin/sh
# Picture of the main window with both plot panels open while a tone plays into it: a private
# JACK server on the dummy driver, jack_simple_client as the voice, an Xvfb display, and a
# settings file of its own with both panels open and automatic start. Touches nothing of the
# user's.
#
#   scripts/plots-screenshot.sh [BUILD_DIR] [OUTPUT.png]
set -eu
build=$(cd "${1:-build}" && pwd)
out=${2:-docs/plots.png}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac

work=$(mktemp -d)
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="kvshot-$$"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Orvenna Research/Kalvoro"
chmod 700 "$XDG_RUNTIME_DIR"

jackd_pid=
tone_pid=
cleanup() {
    [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null || true
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
# JACK admits only a few servers per machine: while others hold them all, try again.
attempt=0
while :; do
    jackd -n "$JACK_DEFAULT_SERVER" -R -d dummy -r 22050 -p 512 > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    i=0
    until jack_lsp > /dev/null 2>&1; do
        kill -0 "$jackd_pid" 2>/dev/null || break
        i=$((i + 1)); [ $i -gt 200 ] && break
        sleep 0.05
    done
    jack_lsp > /dev/null 2>&1 && break
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    attempt=$((attempt + 1))
    [ $attempt -gt 120 ] && { cat "$work/jackd.log"; exit 1; }
    sleep 1
done

# A sine on the ports "tone:output1/2"; RtAudio lists it after "system" as device 1.
jack_simple_client tone > "$work/tone.log" 2>&1 &
tone_pid=$!
i=0
until jack_lsp | grep -q '^tone:'; do
    i=$((i + 1)); [ $i -gt 200 ] && { cat "$work/tone.log"; exit 1; }
    sleep 0.05
done

cat > "$XDG_CONFIG_HOME/Orvenna Research/Kalvoro/Config.ini" <<'INI'
[AudioIO]
PlayBackDeviceName=tone
PlayBackDeviceId=1
PlayBackDeviceChannels=1
RecordDeviceName=system
RecordDeviceId=0
RecordDeviceChannels=2
SampleRate=22050
BufferSize=512
NmrBuffers=3
APINumber=5

[GUI]
timeVis=true
specVis=true
advnVis=false

[Settings]
delayValue=60
pitchValue=0
volumnValue=80
algorithm=1
autoSave=true
autoStart=true
firstExecution=false
INI

mkdir -p "$(dirname "$out")"
cd "$work"
# The program starts the feedback by itself; a few seconds later the screen is grabbed and cut
# to the window.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    "$0/src/app/kalvoro" > kalvoro.log 2>&1 &
    app=$!
    sleep 6
    "$0/src/app/tests/plots_screen_grab" "$1"
    status=$?
    kill $app; wait $app 2>/dev/null || true
    exit $status
' "$build" "$out"
echo "written: $out"
