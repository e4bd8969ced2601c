# Printed sheets: the song engraved on pages, and each page drawn onto a SheetCanvas.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SheetStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LyricWords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetSpacing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetPainter.cpp
)
