# The song read as music: measures with their marks, notes per line, and the play order.
target_sources(lumora_core PRIVATE
  score/LyricsFlow.cpp
  score/MeasureMarks.cpp
  score/NoteMarks.cpp
  score/PlayOrder.cpp
  score/SongReading.cpp
)
