#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kalvoro need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config libfftw3-dev
  # the signal processing built for arm64 as well, by a test (src/audio/dsp/tests/arm64.cmake)
  g++-aarch64-linux-gnu
  qtbase5-dev qtbase5-dev-tools libqwt-qt5-dev librtaudio-dev qt6-l10n-tools qt5-style-plugins
  # audio servers the program talks to (and the tests start)
  jackd2 libjack-jackd2-dev pulseaudio
  # Debian's desktop sound (tests start a private session): PipeWire, its session manager, its
  # PulseAudio server and JACK library. Never pipewire-alsa, which takes ALSA's default device.
  pipewire pipewire-bin pipewire-pulse wireplumber pipewire-jack dbus
  # the faces that stand in for the fonts the fixed forms ask for (src/app/InterfaceLook.cpp)
  fonts-liberation
  # tests and pictures: displays, tray, pressing buttons, fonts, fuzzing, test frameworks
  xvfb xauth trayer xdotool fonts-dejavu-core libgtest-dev clang libclang-rt-14-dev
  # benchmarks and audio checks (SLEEF only as the phase functions' yardstick, libsamplerate as the
  # desktop stream's resampler's)
  libsamplerate0-dev libbenchmark-dev librubberband-dev libsoundtouch-dev libsndfile1-dev libsleef-dev sox espeak-ng aubio-tools
  # pictures: resources/make-images.sh and resources/assistant/make-images.sh draw them
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time scheduling; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean true" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
