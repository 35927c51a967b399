# The resampling benchmark links the companion library and, where their Debian development
# packages are installed, the peers it is measured beside (OpenImageIO, libvips, stb_image_resize).
target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeers.cpp)
target_link_libraries(ResampleBenchmark PRIVATE Pixmill::Companion)

# pkg-config rather than OpenImageIO's CMake package, whose Debian copy names an include
# directory that the package does not install.
find_package(PkgConfig QUIET)
function(pixmill_resample_peer Module Source Definition)
  if(PkgConfig_FOUND)
    pkg_check_modules(Peer${Module} QUIET IMPORTED_TARGET ${Module})
    if(Peer${Module}_FOUND)
      target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${Source})
      target_link_libraries(ResampleBenchmark PRIVATE PkgConfig::Peer${Module})
      target_compile_definitions(ResampleBenchmark PRIVATE ${Definition}=1)
    endif()
  endif()
endfunction()
pixmill_resample_peer(OpenImageIO ResamplePeerOiio.cpp PIXMILL_PEER_OIIO)
pixmill_resample_peer(vips ResamplePeerVips.cpp PIXMILL_PEER_VIPS)

if(EXISTS /usr/include/stb/stb_image_resize.h)
  target_sources(ResampleBenchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeerStb.cpp)
  # The single-header library is written for looser warnings than ours.
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ResamplePeerStb.cpp PROPERTIES COMPILE_OPTIONS "-w")
  target_compile_definitions(ResampleBenchmark PRIVATE PIXMILL_PEER_STB=1)
endif()
