# Structure marks drawn: on the score view through the recording canvas, and on the sheets.
lumora_core_test(view_marks_test view/ScreenMarksTest.cpp view/SheetMarksTest.cpp)
