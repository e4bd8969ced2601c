# Import of music from other programs: the song the builder makes.
lumora_core_test(interchange_test interchange/ImportedSongTest.cpp)
# The MusicXML reader; the tests zip their .mxl files with libzip.
lumora_core_test(musicxml_reader_test interchange/MusicXmlReaderTest.cpp)
target_link_libraries(musicxml_reader_test PRIVATE PkgConfig::LIBZIP)
# Repeats, endings, jumps and pickups through MusicXML: read, built into a song, written out again.
lumora_core_test(musicxml_structure_test interchange/MusicXmlStructureTest.cpp)
# Verses through MusicXML: flowed, written out, read and built into a song again.
lumora_core_test(musicxml_lyrics_test interchange/MusicXmlLyricsTest.cpp)
# Slurs, marks on notes, dynamics and hairpins through MusicXML; grace notes take no time.
lumora_core_test(musicxml_marks_test interchange/MusicXmlNoteMarksTest.cpp)
# A few performed songs (bench/PerformedSongs) through the MIDI import: no refusal, their key, their melody.
include(${PROJECT_SOURCE_DIR}/bench/performed_songs.cmake)
lumora_core_test(performed_import_test interchange/PerformedImportTest.cpp)
target_link_libraries(performed_import_test PRIVATE lumora_performed_songs)
# Karaoke words and names in UTF-8, GBK or Big5, told apart by the file's texts together.
lumora_core_test(karaoke_text_test interchange/KaraokeTextTest.cpp)
# The chord finder: the chords an accompaniment plays, from notes and from a MIDI file.
lumora_core_test(chord_finder_test interchange/ChordFinderTest.cpp)
# The melody of a MIDI file and the lead sheet made of it.
lumora_core_test(melody_choice_test interchange/MelodyChoiceTest.cpp interchange/LeadSheetTest.cpp)
