# 视图: the zoom levels of the score, and the window's place and level kept between runs.
list(APPEND LUMORA_GUI_APP_SOURCES app/ZoomCommands.cpp app/WindowSettings.cpp)
