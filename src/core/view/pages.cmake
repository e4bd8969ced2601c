# Printed sheets: the song laid out on pages, and each page drawn onto a Canvas.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PageLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetPainter.cpp
)
