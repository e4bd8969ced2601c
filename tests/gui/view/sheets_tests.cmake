# Printed sheets: the PDF file, the page pictures and the printer.
lumora_gui_test(sheet_output_test view/SheetOutputTest.cpp)
