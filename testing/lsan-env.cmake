# Included by CTest in the sanitizer build before any test runs: every test process gets the
# leak suppressions of the platform's libraries (lsan.supp), after any the caller set.
if(NOT "$ENV{LSAN_OPTIONS}" MATCHES "suppressions=")
  if("$ENV{LSAN_OPTIONS}" STREQUAL "")
    set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
  else()
    set(ENV{LSAN_OPTIONS} "$ENV{LSAN_OPTIONS}:suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
  endif()
endif()
