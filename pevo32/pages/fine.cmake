# Fine page: its rules in a library without widgets, the page in the widgets library.
add_library(pevo32fine STATIC ${CMAKE_CURRENT_LIST_DIR}/FineRules.cpp)
target_include_directories(pevo32fine PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(pevo32fine PUBLIC pevo32calc pevo32lifecycle)

target_sources(pevo32ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Fine.cpp ${CMAKE_CURRENT_LIST_DIR}/Fine.h)
target_link_libraries(pevo32ui PUBLIC pevo32fine)
