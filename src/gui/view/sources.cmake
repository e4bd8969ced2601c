set(LUMORA_RENDER_SOURCES view/QtCanvas.cpp view/SymbolPictures.cpp view/ScoreFont.cpp)
set(LUMORA_GUI_VIEW_SOURCES view/DrawingSurface.cpp view/PropertyGrid.cpp)
