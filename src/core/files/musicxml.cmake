# MusicXML export: the score as a notation program reads it.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlMarksExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlNoteMarksExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlWriter.cpp
)
