lumora_core_test(score_test score/PlayOrderTest.cpp score/MarkCommandsTest.cpp score/SongFileMarksTest.cpp score/StructurePlaybackTest.cpp score/LyricsFlowTest.cpp score/NoteMarksTest.cpp)
