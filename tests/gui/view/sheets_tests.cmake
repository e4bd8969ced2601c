# Printed sheets: the PDF file, the page pictures and the printer, and their dialogs.
lumora_gui_test(sheet_output_test view/SheetOutputTest.cpp)
lumora_gui_test(sheet_dialogs_test view/SheetDialogsTest.cpp)
