# Printed sheets: PDF files and page pictures (Qt Gui, shared with lumora-cli) and the
# printer (Qt PrintSupport, the desktop program only).
list(APPEND LUMORA_RENDER_SOURCES view/PainterCanvas.cpp view/SheetOutput.cpp)
list(APPEND LUMORA_GUI_VIEW_SOURCES view/SheetPrint.cpp)
