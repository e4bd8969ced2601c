lumora_gui_test(history_window_test app/HistoryTest.cpp app/ScriptedServices.h app/WindowFixture.h)
