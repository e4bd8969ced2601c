# The score while a song plays: pages, the cursor bar and the page drawn ahead.
list(APPEND LUMORA_GUI_VIEW_SOURCES view/PlaybackView.cpp)
