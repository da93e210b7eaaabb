# The look on this platform: texts that fit the forms (the application's and the help browser's)
# with the installed fonts, the icon.
# No audio server: PulseAudio's clients find none, JACK's start none.
kalvoro_add_test(interface_fit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InterfaceFitTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextFit.h
          ${CMAKE_CURRENT_LIST_DIR}/MainWindowTesting.h
  LIBS kalvoro_applib kalvoro_testsupport Qt5::Test
  LABELS gui unit
  ENV JACK_NO_START_SERVER=1 PULSE_SERVER=unix:/nonexistent/kalvoro-no-pulse)
set_target_properties(interface_fit_test PROPERTIES
  AUTOUIC_SEARCH_PATHS "${PROJECT_SOURCE_DIR}/src/app/forms;${PROJECT_SOURCE_DIR}/src/help/windows/forms")
