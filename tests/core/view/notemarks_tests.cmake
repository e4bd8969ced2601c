# Marks on notes drawn on the score view and on the sheets.
lumora_core_test(view_note_marks_test view/ScreenNoteMarksTest.cpp view/SheetNoteMarksTest.cpp)
lumora_core_test(view_grace_notes_test view/ScreenGraceNotesTest.cpp view/SheetGraceNotesTest.cpp)
