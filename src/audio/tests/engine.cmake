# The processing chain and the real-time callback driven directly, without an audio server.
kalvoro_add_test(effect_chain_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EffectChainTest.cpp
  LIBS kalvoro_audio GTest::gtest GTest::gtest_main
  LABELS unit)

kalvoro_add_test(audio_callback_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioCallbackTest.cpp
  LIBS kalvoro_audio Qt5::Test GTest::gtest
  LABELS unit)

# The engine against a private JACK server on the dummy driver.
kalvoro_add_test(engine_jack_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineJackTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The live path end to end: a libjack source and sink around the engine on a private server.
kalvoro_add_test(engine_end_to_end_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineEndToEndTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport PkgConfig::JACK GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The same on PipeWire's JACK library, in a private PipeWire session.
kalvoro_add_test(engine_end_to_end_pipewire_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineEndToEndTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport PkgConfig::JACK GTest::gtest
  LABELS audio
  ENV "LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack"
  TIMEOUT 900)

# Allocations, lock waits and system calls of the callback path. The guard replaces the C
# library's allocator, which the sanitizers replace as well.
if(NOT KALVORO_SANITIZE)
  kalvoro_add_test(realtime_safety_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RealtimeSafetyTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/RealtimeGuard.cpp
    LIBS kalvoro_audio kalvoro_testsupport GTest::gtest ${CMAKE_DL_LIBS}
    LABELS audio
    TIMEOUT 900)
endif()

# The desktop interface against a private PulseAudio daemon with null sinks.
kalvoro_add_test(engine_pulse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnginePulseTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The delay heard on the desktop interface through stalls of the engine, end to end through a
# private PulseAudio daemon.
kalvoro_add_test(engine_pulse_delay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnginePulseDelayTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The delay heard on the desktop interface while the microphone's clock runs fast or slow
# against the headphones', end to end through a private PulseAudio daemon.
kalvoro_add_test(engine_pulse_drift_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnginePulseDriftTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The desktop interface's devices by name: renumbered, missing at the start, leaving under a
# running stream, on a private PulseAudio daemon.
kalvoro_add_test(engine_pulse_devices_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnginePulseDevicesTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The desktop interface's server stopped (SIGSTOP) under a running stream: the GUI thread's
# turns counted throughout, the stop and the loss while the server is stopped.
kalvoro_add_test(engine_pulse_frozen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EnginePulseFrozenTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio
  TIMEOUT 900)

# The desktop interface's own listing: look-ups of a stored choice, and what a private
# PulseAudio daemon lists.
kalvoro_add_test(device_listing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceListingTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest GTest::gtest_main
  LABELS audio
  TIMEOUT 300)

# The program's JACK ports linked to the chosen devices by name: on jackd2, and on PipeWire's
# JACK library in a private session (the same tests, the other libjack loaded first).
foreach(server jackd2 pipewire)
  if(server STREQUAL "pipewire")
    set(name engine_jack_links_pipewire_test)
    set(env "LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack")
  else()
    set(name engine_jack_links_test)
    set(env "")
  endif()
  kalvoro_add_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineJackLinksTest.cpp
    LIBS kalvoro_audio kalvoro_testsupport PkgConfig::JACK GTest::gtest
    LABELS audio
    ENV "${env}"
    TIMEOUT 600)
endforeach()
