# Qt Test programs of gui/rhythm.
lumora_gui_test(select_daji_jiezou_test rhythm/SelectDaJiJiezouTest.cpp harmony/DialogDriver.h)
