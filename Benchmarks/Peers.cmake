# The peers a user would pick instead of Pixmill, each joined to the benchmarks only when its
# Debian development package is installed (Benchmarks/peer-packages.txt). A benchmark program
# that links PixmillBenchmarkPeers sees PIXMILL_PEER_OIIO, PIXMILL_PEER_VIPS and PIXMILL_PEER_STB
# as 1 for the peers that are there and 0 for the others.
add_library(PixmillBenchmarkPeers INTERFACE)

find_package(OpenImageIO CONFIG QUIET)
if(TARGET OpenImageIO::OpenImageIO)
  target_link_libraries(PixmillBenchmarkPeers INTERFACE OpenImageIO::OpenImageIO)
  set(PixmillPeerOIIO 1)
else()
  set(PixmillPeerOIIO 0)
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PixmillVips QUIET IMPORTED_TARGET vips)
endif()
if(TARGET PkgConfig::PixmillVips)
  target_link_libraries(PixmillBenchmarkPeers INTERFACE PkgConfig::PixmillVips)
  set(PixmillPeerVips 1)
else()
  set(PixmillPeerVips 0)
endif()

find_path(PixmillStbInclude stb/stb_image_resize.h)
find_library(PixmillStbLibrary stb)
if(PixmillStbInclude AND PixmillStbLibrary)
  target_include_directories(PixmillBenchmarkPeers SYSTEM INTERFACE ${PixmillStbInclude})
  target_link_libraries(PixmillBenchmarkPeers INTERFACE ${PixmillStbLibrary})
  set(PixmillPeerStb 1)
else()
  set(PixmillPeerStb 0)
endif()

target_compile_definitions(PixmillBenchmarkPeers INTERFACE PIXMILL_PEER_OIIO=${PixmillPeerOIIO}
                           PIXMILL_PEER_VIPS=${PixmillPeerVips} PIXMILL_PEER_STB=${PixmillPeerStb})
message(STATUS "Benchmark peers: OpenImageIO ${PixmillPeerOIIO}, libvips ${PixmillPeerVips}, stb ${PixmillPeerStb}")
