# Warning sets: the library and the host layer get the strict set, tests and tools a looser one.
# Every target builds without fused multiply-add contraction or fast-math: kernel results are
# defined to the bit, and both GCC and Clang would otherwise fuse a*b+c once FMA is enabled.

set(PIXMILL_STRICT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual -Werror)
set(PIXMILL_LOOSE_WARNINGS -Wall -Wextra -Werror -Wno-sign-compare)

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
