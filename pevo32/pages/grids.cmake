# What the pages share: the grids' look, the taking of an open cell editor, the wrapping lists.
target_sources(pevo32ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GridEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/GridStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridStyle.h
  ${CMAKE_CURRENT_LIST_DIR}/WrapCombo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WrapCombo.h
)
