# Qt Test programs of the score's pictures. They need Qt Gui only, so they link lumora_render
# rather than the desktop program.
function(lumora_render_test name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE lumora_render Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 300)
endfunction()

lumora_render_test(qt_canvas_test view/QtCanvasTest.cpp)
lumora_render_test(symbol_pictures_test view/SymbolPicturesTest.cpp)
