# Import of music from other programs: the song builder and the file readers.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BeatTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChineseText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChordFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportChoices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportedNoteMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportedSong.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportedStructure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LeadSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MelodyChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetreFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlLyrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlNoteMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicXmlReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Readers.cpp
)
