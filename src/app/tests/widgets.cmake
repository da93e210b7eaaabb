# The custom widgets, the compiled-in resources and the main window form, on the offscreen
# platform. They are built from their own sources (not kalvoro_applib), so they need no audio.
set(widgets_dir ${PROJECT_SOURCE_DIR}/src/app)
set(widgets_sources
  ${widgets_dir}/ActionButton.cpp ${widgets_dir}/ActionButton.h
  ${widgets_dir}/ImageExpand.cpp ${widgets_dir}/ImageExpand.h
  ${widgets_dir}/nivelAudio.cpp ${widgets_dir}/nivelAudio.h
  ${widgets_dir}/escalaFreq.cpp ${widgets_dir}/escalaFreq.h
  ${widgets_dir}/poeImagem.cpp ${widgets_dir}/poeImagem.h
  ${widgets_dir}/AppResources.cpp ${widgets_dir}/AppResources.h
  ${PROJECT_SOURCE_DIR}/resources/kalvoro.qrc)
set(widgets_libs kalvoro_translations Qwt::Qwt Qt5::Widgets Qt5::Test)

function(kalvoro_widgets_test name source)
  kalvoro_add_test(${name}
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source} ${widgets_sources}
    LIBS ${widgets_libs}
    LABELS gui unit)
  target_include_directories(${name} PRIVATE ${widgets_dir})
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${widgets_dir}/forms)
endfunction()

kalvoro_widgets_test(picture_buttons_test PictureButtonsTest.cpp)
kalvoro_widgets_test(level_scale_background_test LevelScaleBackgroundTest.cpp)
kalvoro_widgets_test(resources_form_test ResourcesFormTest.cpp)

# The catalogue update script on a source tree of its own (needs python3 and lrelease only).
kalvoro_add_test(update_ts_script_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateTsScriptTest.cpp
  LIBS Qt5::Core Qt5::Test
  LABELS unit)
target_compile_definitions(update_ts_script_test PRIVATE
  KALVORO_UPDATE_TS="${PROJECT_SOURCE_DIR}/resources/translations/update-ts.py"
  KALVORO_LRELEASE="${QT_LRELEASE}")
