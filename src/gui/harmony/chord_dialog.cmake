list(APPEND LUMORA_GUI_HARMONY_SOURCES harmony/HeshengSelect.cpp)
