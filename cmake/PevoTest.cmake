# pevo_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# Every test runs headless, in a fixed locale, with its own program home and its own log folder.
function(pevo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pevotestsupport Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-state"
    TIMEOUT 300)
endfunction()
