# Printed sheets: the page layout and the drawing of a page.
lumora_core_test(pages_test view/PageLayoutTest.cpp)
