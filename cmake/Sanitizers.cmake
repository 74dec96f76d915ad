# Sanitizer builds, each in a build folder of its own: SANITIZE (AddressSanitizer with
# UndefinedBehaviorSanitizer) or SANITIZE_THREAD (ThreadSanitizer). Every finding ends the
# program that made it, so a test with one fails. LOADER_SANITIZER_ENVIRONMENT is what the
# tests run with: the options that make findings fatal and the suppressions for the toolkit's
# own libraries (tests/sanitizers).
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

set(LOADER_SANITIZER_ENVIRONMENT "")
# No optimisation and line tables only: a sanitizer build compiles in about half the time that
# -O2 -g takes, and its reports still name file and line. The tests wait on the line far more
# than they compute, so the slower code costs them little.
set(sanitizer_code_options -O0 -g1 -fno-omit-frame-pointer)
set(suppressions ${CMAKE_SOURCE_DIR}/tests/sanitizers)
if(SANITIZE AND SANITIZE_THREAD)
  message(FATAL_ERROR "SANITIZE and SANITIZE_THREAD need separate build folders")
elseif(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      ${sanitizer_code_options})
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  set(LOADER_SANITIZER_ENVIRONMENT
      "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
      "LSAN_OPTIONS=suppressions=${suppressions}/lsan.supp:print_suppressions=0")
elseif(SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread ${sanitizer_code_options})
  add_link_options(-fsanitize=thread)
  set(LOADER_SANITIZER_ENVIRONMENT
      "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${suppressions}/tsan.supp:print_suppressions=0")
endif()
