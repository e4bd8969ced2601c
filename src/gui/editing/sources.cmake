set(LUMORA_GUI_EDITING_SOURCES
  editing/LyricEditBox.cpp
  editing/NoteToolBars.cpp
  editing/TextEntryBar.cpp
  editing/ToolCursor.cpp
)
