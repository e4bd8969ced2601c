# Printed sheets: PDF files and page pictures (Qt Gui, shared with lumora-cli) and the
# printer with its dialogs (Qt PrintSupport and Widgets, the desktop program only).
list(APPEND LUMORA_RENDER_SOURCES view/SheetPainterCanvas.cpp view/SheetOutput.cpp)
list(APPEND LUMORA_GUI_VIEW_SOURCES view/SheetPrint.cpp view/SheetDialogs.cpp)
