# The live plots: the spectrum analyser alone, and the plotting thread on offscreen widgets.
kalvoro_add_test(spectrum_analyzer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpectrumAnalyzerTest.cpp ${PROJECT_SOURCE_DIR}/src/app/SpectrumAnalyzer.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)
target_include_directories(spectrum_analyzer_test PRIVATE ${PROJECT_SOURCE_DIR}/src/app)

kalvoro_add_test(draw_plots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawPlotsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PlotsFixture.h
  LIBS kalvoro_applib Qt5::Test
  LABELS gui)

# The curves as they are drawn: smoothed, and a function of x.
kalvoro_add_test(plot_curve_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotCurveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PlotsFixture.h
  LIBS kalvoro_applib Qt5::Test
  LABELS gui unit)

# The plots fed by the real audio callback on a private JACK server.
kalvoro_add_test(plots_jack_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotsJackTest.cpp
  LIBS kalvoro_applib kalvoro_testsupport PkgConfig::JACK Qt5::Test
  LABELS audio
  TIMEOUT 300)

# Allocations, lock waits and system calls of the plot feed on the audio thread. The guard
# replaces the C library's allocator, which the sanitizers replace as well.
if(NOT KALVORO_SANITIZE)
  kalvoro_add_test(plots_realtime_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotsRealtimeTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/RealtimeGuard.cpp
    LIBS kalvoro_applib kalvoro_testsupport PkgConfig::JACK Qt5::Test ${CMAKE_DL_LIBS}
    LABELS audio
    TIMEOUT 300)
endif()

# Not a test: cuts the windows on an X display into pictures (scripts/screenshots.sh).
add_executable(plots_screen_grab ${CMAKE_CURRENT_LIST_DIR}/ScreenGrab.cpp)
target_link_libraries(plots_screen_grab PRIVATE Qt5::Gui)
kalvoro_warnings(plots_screen_grab)
