# PIXMILL_SANITIZE=address builds everything with AddressSanitizer and UndefinedBehaviorSanitizer;
# PIXMILL_SANITIZE=thread with ThreadSanitizer. Applied globally so that the host layer, the
# library and the tests agree on the instrumented runtime.
if(PIXMILL_SANITIZE STREQUAL "address")
  # The vptr check needs type information, which the library is built without.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(PIXMILL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PIXMILL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PIXMILL_SANITIZE must be empty, address or thread")
endif()
