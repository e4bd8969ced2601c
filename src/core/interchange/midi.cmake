# The MIDI file reader of the import.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MidiReader.cpp
)
