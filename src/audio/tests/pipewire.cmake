# The private PipeWire session the device tests run on: it comes up with its two devices, as
# libpulse and PipeWire's JACK library list them, and leaves no process behind. The test runs on
# PipeWire's libjack, as a user's `pw-jack kalvoro` does.
kalvoro_add_test(pipewire_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PipeWireSessionTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport PkgConfig::JACK GTest::gtest GTest::gtest_main
  LABELS audio
  ENV "LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack"
  TIMEOUT 300)

# The delay heard at the start on the desktop interface, the same on a private PulseAudio daemon
# and on a private PipeWire session's PulseAudio server.
kalvoro_add_test(engine_server_delay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineServerDelayTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)
