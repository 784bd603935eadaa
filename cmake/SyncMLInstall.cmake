# Installs the headers, both libraries, a CMake package (SyncML::syncml) and syncml.pc.
include(CMakePackageConfigHelpers)

install(TARGETS syncml syncml_static EXPORT SyncMLTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/syncml DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT SyncMLTargets NAMESPACE SyncML:: FILE SyncMLTargets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/SyncML)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SyncMLConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SyncMLConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/SyncML)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SyncMLConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SyncMLConfig.cmake ${PROJECT_BINARY_DIR}/SyncMLConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/SyncML)

# The .pc file finds the prefix relative to its own folder, so the installed
# tree can be moved (and installed with --prefix at install time).
file(RELATIVE_PATH SYNCML_PC_TO_PREFIX
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/syncml.pc.in ${PROJECT_BINARY_DIR}/syncml.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/syncml.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
