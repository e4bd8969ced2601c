# Qt Test programs of gui/app.
lumora_gui_test(main_window_test app/MainWindowTest.cpp app/ScriptedServices.h)
