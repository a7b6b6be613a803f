# What the grids of the pages share: their look and the taking of an open cell editor.
target_sources(pevo32ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GridEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/GridStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridStyle.h
)
