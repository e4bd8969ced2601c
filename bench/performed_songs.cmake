# The performed songs (MIDI files played as people play them, each with what
# it holds) and the measure of how well the import reads them: used by the
# accuracy program, the import bench and a core test.
if(NOT TARGET lumora_performed_songs)
  add_library(lumora_performed_songs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PerformedSongs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImportAccuracy.cpp)
  target_include_directories(lumora_performed_songs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(lumora_performed_songs PUBLIC lumora_core)
endif()
