# Installation of the libraries, public headers and the CMake package: find_package(Pixmill) gives
# Pixmill::Pixmill, Pixmill::Companion, Orv::Core and Orv::Color as imported targets.
include(CMakePackageConfigHelpers)

set(PIXMILL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pixmill)

# The four libraries sit side by side: each finds its siblings next to itself, wherever the
# prefix is moved to. TBB, a private dependency of OrvCore, is found through the system's paths.
set_target_properties(OrvCore OrvColor Pixmill PixmillCompanion PROPERTIES INSTALL_RPATH "$ORIGIN")

# The host layer and the library are exported in two sets so that each keeps its own namespace.
install(TARGETS OrvCore OrvColor EXPORT OrvTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Pixmill PixmillCompanion EXPORT PixmillTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Runtime/Pixmill/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Pixmill FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Runtime/PixmillCompanion/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/PixmillCompanion
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Host/Core/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orv/Core FILES_MATCHING PATTERN "*.h")
install(DIRECTORY Host/Color/Public/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orv/Color FILES_MATCHING PATTERN "*.h")

install(EXPORT OrvTargets NAMESPACE Orv:: DESTINATION ${PIXMILL_INSTALL_CMAKEDIR})
install(EXPORT PixmillTargets NAMESPACE Pixmill:: DESTINATION ${PIXMILL_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/PixmillConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/PixmillConfig.cmake
                              INSTALL_DESTINATION ${PIXMILL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PixmillConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PixmillConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/PixmillConfigVersion.cmake
        DESTINATION ${PIXMILL_INSTALL_CMAKEDIR})
