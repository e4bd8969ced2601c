# Qt Test programs of gui/harmony.
lumora_gui_test(select_diao_test harmony/SelectDiaoTest.cpp harmony/DialogDriver.h)
