# Zoom levels of the score view: the layout values and the view's steps at each level.
target_sources(lumora_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Zoom.cpp)
