# Subject page: its rules build without widgets, the page and its dialog join pevo32ui.
add_library(pevo32subject STATIC ${CMAKE_CURRENT_LIST_DIR}/SubjectRules.cpp)
target_include_directories(pevo32subject PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(pevo32subject PUBLIC pevo32data pevo32calc)

target_sources(pevo32ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Subject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Subject.h
  ${CMAKE_CURRENT_LIST_DIR}/SinCRType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SinCRType.h
)
target_link_libraries(pevo32ui PUBLIC pevo32subject)
