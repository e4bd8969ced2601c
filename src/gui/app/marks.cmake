# 记号: the structure marks, the bar line's menu and the pickup dialog.
list(APPEND LUMORA_GUI_APP_SOURCES app/MarkMenu.cpp app/PickupDialog.cpp app/LyricsFlowDialog.cpp app/LyricsCommands.cpp)
