# The help windows: the main window with its form and actions, the tabs, the page, the topic
# chooser and the font settings. Offscreen widgets on real pages in temporary folders; URL
# handlers stand in for the desktop.
foreach(t help_main_window_test:HelpMainWindowTest help_tabs_test:TabbedBrowserTest
          help_page_test:HelpPageTest help_topic_fonts_test:TopicChooserFontsTest
          help_window_form_test:HelpWindowFormTest help_page_bounds_test:HelpPageBoundsTest)
  string(REPLACE ":" ";" pair ${t})
  list(GET pair 0 name)
  list(GET pair 1 source)
  kalvoro_add_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp ${CMAKE_CURRENT_LIST_DIR}/HelpTestWindow.h
    LIBS kalvoro_help kalvoro_testsupport Qt5::Test
    LABELS gui unit)
  # The forms' headers come from kalvoro_help, which builds them.
  set_target_properties(${name} PROPERTIES AUTOUIC OFF)
endforeach()
# The form test names the Portuguese catalogue three folders up from where it looks, which from
# the windows' own folder is the project's root.
set_tests_properties(help_window_form_test PROPERTIES WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/src/help/windows)

# Starts its own Xvfb screens of several sizes, so it is not a unit test.
kalvoro_add_test(help_window_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpWindowPlacementTest.cpp
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui)
set_target_properties(help_window_placement_test PROPERTIES AUTOUIC OFF)

# Keys pressed on a real keyboard of its own Xvfb, in several layouts: not a unit test.
kalvoro_add_test(help_zoom_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpZoomKeysTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HelpTestWindow.h
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui)
set_target_properties(help_zoom_keys_test PROPERTIES AUTOUIC OFF)

# Not a test: pictures of the windows, taken on a real display (see the file's opening comment).
add_executable(help_window_pictures ${CMAKE_CURRENT_LIST_DIR}/HelpWindowPictures.cpp)
target_link_libraries(help_window_pictures PRIVATE kalvoro_help Qt5::Test)
set_target_properties(help_window_pictures PROPERTIES AUTOUIC OFF)
kalvoro_warnings(help_window_pictures)
