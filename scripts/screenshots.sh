#!/bin/sh
# The pictures of the README and of the manual, taken from the program itself: a private JACK
# server on the dummy driver, jack_simple_client as the voice, an Xvfb display, and a settings
# file of its own with both plot panels open, at 44100 Hz, the one rate the options offer for
# JACK. The manual's options dialog is taken on a private PulseAudio whose devices carry the names
# a user's would (a null source as the microphone, a null sink as the headphones), with the JACK
# server still running beside it. Touches nothing of the user's.
#
#   DOCS/plots.png           the main window running live feedback on the tone
#   DOCS/main-window.png     the main window ready (left) and running (right)
#   DOCS/options-dialog.png  a copy of HELP/opcoes.png
#   HELP/janela-principal.png  the running main window, for the manual
#   HELP/opcoes.png          the options dialog with the microphone and headphones on PulseAudio,
#                            the advanced settings open, for the manual
#
#   scripts/screenshots.sh [BUILD_DIR] [DOCS] [HELP]     (needs xdotool to press the button;
#                                                         HELP defaults to resources/help/pt/images)
set -eu
build=$(cd "${1:-build}" && pwd)
docs=${2:-docs}
help=${3:-resources/help/pt/images}
mkdir -p "$docs" "$help"
docs=$(cd "$docs" && pwd)
help=$(cd "$help" && pwd)

work=$(mktemp -d)
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="kvshot-$$"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Orvenna Research/Kalvoro"
chmod 700 "$XDG_RUNTIME_DIR"

unset PULSE_SERVER
jackd_pid=
tone_pid=
pulse_pid=
cleanup() {
    [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null || true
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
# JACK admits only a few servers per machine: while others hold them all, try again.
attempt=0
while :; do
    jackd -n "$JACK_DEFAULT_SERVER" -R -d dummy -r 44100 -p 512 > "$work/jackd.log" 2>&1 &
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
SampleRate=44100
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

cd "$work"
# With no window manager the window lies at the (200, 200) it moves itself to, without a frame.
# Ready: the devices open, nothing starts. Running: the program starts the feedback by itself. Each picture is taken a few
# seconds after its start.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    set -e
    grab="$0/src/app/tests/plots_screen_grab"
    ini="$XDG_CONFIG_HOME/Orvenna Research/Kalvoro/Config.ini"

    sed -i "s/^autoStart=.*/autoStart=false/" "$ini"
    "$0/src/app/kalvoro" > ready.log 2>&1 &
    app=$!
    sleep 5
    "$grab" ready.png
    kill $app; wait $app 2>/dev/null || true

    sed -i "s/^autoStart=.*/autoStart=true/" "$ini"
    "$0/src/app/kalvoro" > running.log 2>&1 &
    app=$!
    sleep 6
    "$grab" "$1/plots.png"
    kill $app; wait $app 2>/dev/null || true

    "$grab" --beside "$1/main-window.png" ready.png "$1/plots.png"
' "$build" "$docs"
cp "$docs/plots.png" "$help/janela-principal.png"

# The manual's options dialog, opened by a click on "Opções" (the footer's middle button):
# JACK without the tone, so that it lists only its "system" device, and PulseAudio with a
# microphone and headphones. RtAudio puts PulseAudio's default device first and the sinks before
# the other sources, so the microphone is device 0 and the headphones device 1.
kill "$tone_pid" 2>/dev/null || true
wait "$tone_pid" 2>/dev/null || true
tone_pid=
pulseaudio -n --daemonize=no --exit-idle-time=-1 --load=module-native-protocol-unix \
    > "$work/pulse.log" 2>&1 &
pulse_pid=$!
i=0
until pactl info > /dev/null 2>&1; do
    i=$((i + 1)); [ $i -gt 200 ] && { cat "$work/pulse.log"; exit 1; }
    sleep 0.05
done
pactl load-module module-null-source source_name=mic rate=48000 channels=1 "description='Microfone USB'" > /dev/null
pactl load-module module-null-sink sink_name=phones rate=48000 \
    "sink_properties=\"device.description='Auscultadores USB'\"" > /dev/null
pactl set-default-source mic
pactl set-default-sink phones

cat > "$XDG_CONFIG_HOME/Orvenna Research/Kalvoro/Config.ini" <<'INI'
[AudioIO]
PlayBackDeviceName=Microfone USB
PlayBackDeviceId=0
PlayBackDeviceChannels=1
RecordDeviceName=Auscultadores USB
RecordDeviceId=1
RecordDeviceChannels=2
SampleRate=22050
BufferSize=256
NmrBuffers=2
APINumber=6

[GUI]
timeVis=false
specVis=false
advnVis=true

[Settings]
delayValue=55
pitchValue=0
volumnValue=30
algorithm=1
autoSave=true
autoStart=false
firstExecution=false
INI

xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    set -e
    grab="$0/src/app/tests/plots_screen_grab"
    "$0/src/app/kalvoro" > options.log 2>&1 &
    app=$!
    sleep 5
    window=$(xdotool search --name "^Kalvoro\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 5 + 336 + 37)) $((Y + HEIGHT - 34 + 4 + 13)) click 1
    sleep 3
    dialog=$(xdotool search --name "^Kalvoro - Op" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    "$grab" "$1/opcoes.png" $X $Y $WIDTH $HEIGHT
    kill $app; wait $app 2>/dev/null || true
' "$build" "$help"
# The README shows the same dialog as the manual, with devices a user's could be.
cp "$help/opcoes.png" "$docs/options-dialog.png"
echo "written: $docs/plots.png $docs/main-window.png $docs/options-dialog.png" \
    "$help/janela-principal.png $help/opcoes.png"
