# The options dialog on real widgets, against a private PulseAudio daemon and a private JACK
# server that each test starts for itself.
set(options_test_libs kalvoro_applib kalvoro_testsupport Qt5::Test)

kalvoro_add_test(options_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppOptionsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AppOptionsTesting.h
  LIBS ${options_test_libs}
  LABELS gui audio
  TIMEOUT 240
  ENV JACK_NO_START_SERVER=1)

# RtAudio remembers the PulseAudio devices it last saw for the life of the process, so the cases
# without PulseAudio run in a process of their own, whose clients find no daemon at all.
kalvoro_add_test(options_dialog_missing_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppOptionsMissingServerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AppOptionsTesting.h
  LIBS ${options_test_libs}
  LABELS gui audio
  TIMEOUT 120
  ENV JACK_NO_START_SERVER=1 PULSE_SERVER=unix:/nonexistent/kalvoro-no-pulse)

# The first start of a new user, through the main window, on either interface.
kalvoro_add_test(options_first_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppOptionsFirstRunTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AppOptionsTesting.h
  LIBS ${options_test_libs}
  LABELS gui audio
  TIMEOUT 180
  ENV JACK_NO_START_SERVER=1)

# The desktop interface's devices in the dialog, on plain PulseAudio and on a private PipeWire
# session: two alike headsets, monitors, a server stopped while the dialog opens.
kalvoro_add_test(options_devices_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppOptionsDevicesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AppOptionsTesting.h
  LIBS ${options_test_libs}
  LABELS gui audio
  TIMEOUT 600
  ENV JACK_NO_START_SERVER=1)

# JACK at a rate the program does not offer on it, and at the one it does: on jackd2 beside a
# private PulseAudio daemon, and on PipeWire's JACK library in a private PipeWire session.
foreach(server jackd pipewire)
  if(server STREQUAL "pipewire")
    set(name options_jack_rate_pipewire_test)
    set(env "LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack")
  else()
    set(name options_jack_rate_test)
    set(env "")
  endif()
  kalvoro_add_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppOptionsJackRateTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AppOptionsTesting.h
    LIBS ${options_test_libs}
    LABELS gui audio
    TIMEOUT 600
    ENV JACK_NO_START_SERVER=1 ${env})
endforeach()
