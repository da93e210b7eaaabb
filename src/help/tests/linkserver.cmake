# The link server on real loopback sockets.
kalvoro_add_test(assistant_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssistantServerTest.cpp
  LIBS kalvoro_help Qt5::Test
  LABELS unit)

# The entry's "-server" option with the help window: a page asked for over the port is shown.
kalvoro_add_test(link_server_entry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkServerEntryTest.cpp
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)
set_target_properties(link_server_entry_test PROPERTIES AUTOUIC OFF)
target_compile_definitions(link_server_entry_test PRIVATE KALVORO_HELP_BUILD_DIR="${KALVORO_HELP_BUILD_DIR}")
add_dependencies(link_server_entry_test kalvoro_help_docs)
