target_sources(lumora_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SongHistory.cpp)
