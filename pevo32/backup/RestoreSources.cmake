# Restore's parts of the backup libraries: the logic in pevo32backup, its window in
# pevo32backupwindows.
target_sources(pevo32backup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OpenBackupFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestoreCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestoreListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestoreRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipExtract.cpp
)
target_sources(pevo32backupwindows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../backupwindows/ListingModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backupwindows/Restore.cpp
)
