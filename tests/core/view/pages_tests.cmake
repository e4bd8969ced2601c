# Printed sheets: the engraved layout of the pages and the drawing of a page.
lumora_core_test(pages_test view/SheetLayoutTest.cpp view/SheetPainterTest.cpp view/SheetOptionsTest.cpp
                 view/SheetLyricsTest.cpp)
