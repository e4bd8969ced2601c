# Qt Test program of the 视图 menu.
lumora_gui_test(zoom_test app/ZoomTest.cpp app/ScriptedServices.h app/WindowFixture.h)
lumora_gui_test(high_dpi_test app/HighDpiTest.cpp app/ScriptedServices.h app/WindowFixture.h)
set_property(TEST high_dpi_test APPEND PROPERTY ENVIRONMENT "QT_SCALE_FACTOR=2")
