# The help windows: the main window with its form and actions, the tabs, the page, the topic
# chooser and the font settings. Offscreen widgets on real pages in temporary folders; URL
# handlers stand in for the desktop.
foreach(t help_main_window_test:HelpMainWindowTest help_tabs_test:TabbedBrowserTest
          help_page_test:HelpPageTest help_topic_fonts_test:TopicChooserFontsTest
          help_window_form_test:HelpWindowFormTest)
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
