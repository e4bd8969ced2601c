# Qt Test programs of the new-song, song-information, splash and about windows.
lumora_gui_test(new_gequ_test app/NewGequTest.cpp harmony/DialogDriver.h)
lumora_gui_test(app_windows_test app/AppWindowsTest.cpp harmony/DialogDriver.h)
lumora_gui_test(sheet_menu_test app/SheetMenuTest.cpp app/ScriptedServices.h app/WindowFixture.h
                harmony/DialogDriver.h)
