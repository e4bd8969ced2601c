# Qt Test program of the 视图 menu.
lumora_gui_test(zoom_test app/ZoomTest.cpp app/ScriptedServices.h app/WindowFixture.h)
