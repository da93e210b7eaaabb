# The main window: start-up, custom events, UI states, tray and closing, on real widgets with a
# private JACK server where the sound has to run.
set(mainwindow_test_libs kalvoro_applib kalvoro_testsupport Qt5::Test)

kalvoro_add_test(mainwindow_startup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowStartupTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 420
  ENV JACK_NO_START_SERVER=1)

kalvoro_add_test(mainwindow_events_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowEventsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui unit
  ENV JACK_NO_START_SERVER=1)

kalvoro_add_test(mainwindow_uistate_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowUiStateTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 420
  ENV JACK_NO_START_SERVER=1)

kalvoro_add_test(mainwindow_close_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowCloseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 420
  ENV JACK_NO_START_SERVER=1)

# Starts its own Xvfb and tray, so it runs on the xcb platform instead of offscreen.
kalvoro_add_test(mainwindow_tray_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTrayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 420
  ENV JACK_NO_START_SERVER=1)

# The desktop interface's server dying under running feedback, on a private PulseAudio daemon.
kalvoro_add_test(mainwindow_pulse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowPulseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 420
  ENV JACK_NO_START_SERVER=1)

# The tests reach into the window's form; uic makes their own copy of its header.
foreach(t mainwindow_startup_test mainwindow_events_test mainwindow_uistate_test mainwindow_close_test
          mainwindow_tray_test mainwindow_pulse_test)
  set_target_properties(${t} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/app/forms)
endforeach()

# The sound server killed, ended, stopped or missing, on the desktop interface and on JACK.
kalvoro_add_test(mainwindow_server_loss_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowServerLossTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 600
  ENV JACK_NO_START_SERVER=1)
set_target_properties(mainwindow_server_loss_test PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/app/forms)

# The real program ended by SIGTERM, SIGINT and SIGHUP on a private X display (its own Xvfb,
# so it runs on the xcb platform instead of offscreen).
kalvoro_add_test(mainwindow_signals_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowSignalsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 420
  ENV JACK_NO_START_SERVER=1)
set_target_properties(mainwindow_signals_test PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/app/forms)
target_compile_definitions(mainwindow_signals_test PRIVATE KALVORO_PROGRAM="$<TARGET_FILE:kalvoro>")
add_dependencies(mainwindow_signals_test kalvoro)

# A sound server without any default device (no devices, or PipeWire without its session
# manager) at the start, on a private PulseAudio daemon and a private PipeWire session.
kalvoro_add_test(mainwindow_no_defaults_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowNoDefaultsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS ${mainwindow_test_libs}
  LABELS gui audio
  TIMEOUT 300
  ENV JACK_NO_START_SERVER=1)
