# Assessment commands, the subject picker, memo editor, timed alert, help and about box.
# Included by this folder's CMakeLists.txt after pevo32ui is defined.
target_sources(pevo32ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AssessmentCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelSubject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoPad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QMsg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/About.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Help.cpp
)
target_link_libraries(pevo32ui PUBLIC pevo32lifecycle)

# The help pages travel inside the program.
set(PEVO_HELP_PAGES
  index.html start.html assessments.html subject.html list.html criteria.html fine.html memo.html
  print.html import.html backup.html tools.html commands.html messages.html style.css)
list(TRANSFORM PEVO_HELP_PAGES PREPEND ${CMAKE_CURRENT_LIST_DIR}/help/)
qt_add_resources(pevo32ui pevohelp
  PREFIX /help
  BASE ${CMAKE_CURRENT_LIST_DIR}/help
  FILES ${PEVO_HELP_PAGES})
