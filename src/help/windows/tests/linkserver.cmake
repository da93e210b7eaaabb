# The entry's "-server" option with the help window: a page asked for over the port is shown.
kalvoro_add_test(link_server_entry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkServerEntryTest.cpp
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)
set_target_properties(link_server_entry_test PROPERTIES AUTOUIC OFF)
target_compile_definitions(link_server_entry_test PRIVATE KALVORO_HELP_BUILD_DIR="${KALVORO_HELP_BUILD_DIR}")
add_dependencies(link_server_entry_test kalvoro_help_docs)

# The server's failure to bind, for real: bind() fails in this process (tests/support's
# FailingBind preloaded). The sanitizers' runtime then is not the first library loaded.
kalvoro_add_test(link_server_bind_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkServerBindTest.cpp
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit
  ENV "LD_PRELOAD=$<TARGET_FILE:kalvoro_failing_bind>" "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")
set_target_properties(link_server_bind_test PROPERTIES AUTOUIC OFF)
add_dependencies(link_server_bind_test kalvoro_failing_bind)
