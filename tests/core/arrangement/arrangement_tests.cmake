# The arrangement styles: patterns, bass and pad lines, and what the export plays.
lumora_core_test(arrangement_test arrangement/ArrangementStyleTest.cpp)
