# Violation criteria page: its rules build without widgets, the page joins pevo32ui.
add_library(pevo32criteria STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CriteriaRules.cpp
)
target_include_directories(pevo32criteria PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(pevo32criteria PUBLIC pevo32data)

target_sources(pevo32ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HHGSafetyCriteria.cpp
)
target_link_libraries(pevo32ui PUBLIC pevo32criteria)
