# The arrangement styles of the 配器风格 menu.
target_sources(lumora_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ArrangementStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplyStyle.cpp
)
