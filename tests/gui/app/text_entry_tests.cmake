# Qt Test program of typing: the jianpu entry bar, pasted text, the keys and the tempo box.
lumora_gui_test(text_entry_test app/TextEntryTest.cpp app/ScriptedServices.h app/WindowFixture.h)
