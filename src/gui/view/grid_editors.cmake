# The property grid's in-place editors and the instrument and channel dialogs.
list(APPEND LUMORA_GUI_VIEW_SOURCES view/InstrumentDialog.cpp view/ChannelDialog.cpp
  view/PropertyGridEditors.cpp)
