# Qt Test program of the 记号 menu and the pickup.
lumora_gui_test(mark_menu_test app/MarkMenuTest.cpp app/ScriptedServices.h app/WindowFixture.h
                harmony/DialogDriver.h)
# Qt Test program of 记号's entries for notes.
lumora_gui_test(note_mark_menu_test app/NoteMarkMenuTest.cpp app/ScriptedServices.h
                app/WindowFixture.h)
