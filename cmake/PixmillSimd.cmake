# SIMD forms live in files named *Avx2.cpp or *Avx512.cpp and get their instruction-set flags
# here, file by file; everything else builds for baseline x86-64 (or any other target), and the
# run-time dispatch picks the fastest table that the CPU supports.
include(CheckCXXCompilerFlag)
set(PIXMILL_AVX2_FLAGS -mavx2 -mf16c -mfma -mbmi -mbmi2 -mpopcnt -mlzcnt)
set(PIXMILL_AVX512_FLAGS ${PIXMILL_AVX2_FLAGS} -mavx512f -mavx512bw -mavx512vl -mavx512dq)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(PIXMILL_HAVE_X86 ON)
else()
  set(PIXMILL_HAVE_X86 OFF)
endif()

# Filters SIMD files out of a source list when SIMD is off or the target is not x86-64, and sets
# the per-file flags on those that remain.
function(pixmill_apply_simd_flags OutVar)
  set(Kept)
  foreach(Source IN LISTS ARGN)
    if(Source MATCHES "Avx512\\.cpp$")
      if(PIXMILL_ENABLE_SIMD AND PIXMILL_HAVE_X86)
        set_source_files_properties(${Source} PROPERTIES COMPILE_OPTIONS "${PIXMILL_AVX512_FLAGS}")
        list(APPEND Kept ${Source})
      endif()
    elseif(Source MATCHES "Avx2\\.cpp$")
      if(PIXMILL_ENABLE_SIMD AND PIXMILL_HAVE_X86)
        set_source_files_properties(${Source} PROPERTIES COMPILE_OPTIONS "${PIXMILL_AVX2_FLAGS}")
        list(APPEND Kept ${Source})
      endif()
    else()
      list(APPEND Kept ${Source})
    endif()
  endforeach()
  set(${OutVar} ${Kept} PARENT_SCOPE)
endfunction()

if(PIXMILL_ENABLE_SIMD AND PIXMILL_HAVE_X86)
  add_compile_definitions(PIXMILL_WITH_SIMD=1)
else()
  add_compile_definitions(PIXMILL_WITH_SIMD=0)
endif()
