# The link server on real loopback sockets.
kalvoro_add_test(assistant_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssistantServerTest.cpp
  LIBS kalvoro_help Qt5::Test
  LABELS unit)
