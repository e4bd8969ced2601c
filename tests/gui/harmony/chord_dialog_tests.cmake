# Qt Test program of the chord dialog.
lumora_gui_test(hesheng_select_test harmony/HeshengSelectTest.cpp harmony/DialogDriver.h)
