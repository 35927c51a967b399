# The resampling benchmark links the companion library and, where their Debian development
# packages are installed, the peers it is measured beside (OpenImageIO, libvips, stb_image_resize).
target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeers.cpp)
target_link_libraries(ResampleBenchmark PRIVATE Pixmill::Companion)

# pkg-config rather than OpenImageIO's CMake package, whose Debian copy names an include
# directory that the package does not install.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PeerOiio QUIET IMPORTED_TARGET OpenImageIO)
  if(PeerOiio_FOUND)
    target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeerOiio.cpp)
    target_link_libraries(ResampleBenchmark PRIVATE PkgConfig::PeerOiio)
    target_compile_definitions(ResampleBenchmark PRIVATE PIXMILL_PEER_OIIO=1)
  endif()
  pkg_check_modules(PeerVips QUIET IMPORTED_TARGET vips)
  if(PeerVips_FOUND)
    target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeerVips.cpp)
    target_link_libraries(ResampleBenchmark PRIVATE PkgConfig::PeerVips)
    target_compile_definitions(ResampleBenchmark PRIVATE PIXMILL_PEER_VIPS=1)
  endif()
endif()

if(EXISTS /usr/include/stb/stb_image_resize.h)
  target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeerStb.cpp)
  # The single-header library is written for looser warnings than ours.
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeerStb.cpp PROPERTIES COMPILE_OPTIONS "-w")
  target_compile_definitions(ResampleBenchmark PRIVATE PIXMILL_PEER_STB=1)
endif()
