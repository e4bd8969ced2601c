# Qt Test program of the 记号 menu and the pickup.
lumora_gui_test(mark_menu_test app/MarkMenuTest.cpp app/ScriptedServices.h app/WindowFixture.h
                harmony/DialogDriver.h)
