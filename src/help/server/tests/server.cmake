# The link server on real loopback sockets. Widgets only for the QApplication its main makes.
kalvoro_add_test(assistant_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssistantServerTest.cpp
  LIBS kalvoro_help_server Qt5::Widgets Qt5::Test
  LABELS unit)
