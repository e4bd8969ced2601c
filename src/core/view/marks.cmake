# Structure marks as the score view and the sheets draw them: bar looks, volta runs, signs.
target_sources(lumora_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MarkSigns.cpp)
