set(LUMORA_GUI_HARMONY_SOURCES harmony/SelectDiao.cpp)
