# Violation list page: its rules in a library without widgets, the page in the widgets library.
add_library(pevo32list STATIC ${CMAKE_CURRENT_LIST_DIR}/ListRules.cpp)
target_include_directories(pevo32list PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(pevo32list PUBLIC pevo32data)

target_sources(pevo32ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/List.cpp ${CMAKE_CURRENT_LIST_DIR}/List.h)
target_link_libraries(pevo32ui PUBLIC pevo32list)
