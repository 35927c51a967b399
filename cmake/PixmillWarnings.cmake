# Warning sets: the library and the host layer get the strict set, tests and tools a looser one.
# Every target builds without fused multiply-add contraction or fast-math: kernel results are
# defined to the bit, and both GCC and Clang would otherwise fuse a*b+c once FMA is enabled.

# Warnings stop the build in the presets and CI; someone building from source with another compiler
# (whose warnings we have not seen) gets them reported but not fatal.
option(PIXMILL_WARNINGS_AS_ERRORS "Turn compiler warnings into errors (on in every preset)" OFF)

set(PIXMILL_STRICT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual)
set(PIXMILL_LOOSE_WARNINGS -Wall -Wextra -Wno-sign-compare)
# GCC 12 at -O3 reports overlapping memcpy inside libstdc++'s own string concatenation (its
# -Wrestrict false positive on std::string operator+); it stays a warning there, never an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND PIXMILL_STRICT_WARNINGS -Wno-error=restrict)
  list(APPEND PIXMILL_LOOSE_WARNINGS -Wno-error=restrict)
endif()
if(PIXMILL_WARNINGS_AS_ERRORS)
  list(APPEND PIXMILL_STRICT_WARNINGS -Werror)
  list(APPEND PIXMILL_LOOSE_WARNINGS -Werror)
endif()

add_compile_options(-ffp-contract=off -fno-fast-math)

# Library code: no exceptions, no RTTI, hidden by default; exports are explicit.
function(pixmill_library_options Target)
  target_compile_options(${Target} PRIVATE ${PIXMILL_STRICT_WARNINGS} -fno-exceptions -fno-rtti
                         -fvisibility=hidden -fvisibility-inlines-hidden)
  set_target_properties(${Target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(pixmill_test_options Target)
  target_compile_options(${Target} PRIVATE ${PIXMILL_LOOSE_WARNINGS})
endfunction()
