find_package(GTest REQUIRED)

set(KALVORO_FRESH_HOME_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/run-in-fresh-home.sh)

# kalvoro_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [ENV ...])
#
# One executable per test. Every run of a test gets a HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR
# made fresh for it under <build>/testhome (run-in-fresh-home.sh), so settings, caches and audio
# servers of parallel tests stay apart, never touch the developer's own, and no run sees what an
# earlier one left. Widgets run on the offscreen platform.
# Label "unit" marks tests that need no audio server or display: the sanitizer build runs those.
function(kalvoro_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  kalvoro_warnings(${name})
  add_test(NAME ${name}
    COMMAND sh ${KALVORO_FRESH_HOME_LAUNCHER} ${CMAKE_BINARY_DIR}/testhome ${name} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Tests with an audio server run one at a time: JACK servers running side by side on one
  # machine turn clients away now and then (jack_client_open fails), and JACK admits only
  # eight servers in all. The program itself only ever talks to one server.
  if("audio" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK audio_server)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;JACK_NO_AUDIO_RESERVATION=1;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1;${T_ENV}")
endfunction()
