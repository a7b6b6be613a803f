# The restore tests: the logic, the window and the fixtures they share (sets, zip files and a
# program home with BRA.ini).
set(RESTORE_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_library(pevorestoretestsupport STATIC
  ${RESTORE_TESTS}/RestoreFixture.cpp ${RESTORE_TESTS}/ZipFiles.cpp)
target_include_directories(pevorestoretestsupport PUBLIC ${RESTORE_TESTS})
target_link_libraries(pevorestoretestsupport PUBLIC pevotestsupport pevo32backup PkgConfig::LIBZIP)

pevo_add_test(tst_zipextract SOURCES ${RESTORE_TESTS}/tst_zipextract.cpp LIBS pevorestoretestsupport)
pevo_add_test(tst_restorerun SOURCES ${RESTORE_TESTS}/tst_restorerun.cpp LIBS pevorestoretestsupport)
pevo_add_test(tst_restorewindow SOURCES ${RESTORE_TESTS}/../backupwindows/tst_restorewindow.cpp
  LIBS pevorestoretestsupport pevo32backupwindows)
