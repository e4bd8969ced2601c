# Marks on notes drawn: slurs over their runs, the marks over a note, dynamics and hairpins under
# the line, on the score view and on the sheets.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NoteSpans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NoteMarkShapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenNoteMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetNoteMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraceShapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenGraceNotes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetGraceNotes.cpp
)
