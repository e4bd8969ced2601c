# Import of music from other programs: the song the builder makes.
lumora_core_test(interchange_test interchange/ImportedSongTest.cpp)
