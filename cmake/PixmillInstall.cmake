# Installation of the libraries, public headers and the CMake package.
include(CMakePackageConfigHelpers)

install(TARGETS OrvCore OrvColor Pixmill EXPORT PixmillTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Runtime/Pixmill/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Pixmill FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Host/Core/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orv/Core FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Host/Color/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orv/Color FILES_MATCHING PATTERN "*.h")

install(EXPORT PixmillTargets NAMESPACE Orv:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pixmill)
configure_package_config_file(cmake/PixmillConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/PixmillConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pixmill)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PixmillConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PixmillConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/PixmillConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Pixmill)
