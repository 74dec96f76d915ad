# libFuzzer targets (clang only), in a build folder of their own. FUZZ instruments every library
# for coverage with AddressSanitizer and UndefinedBehaviorSanitizer; each fuzzer is a ctest test
# that runs for FUZZ_SECONDS from its seed corpus in the source tree, and a crash, hang, leak or
# runaway allocation fails it, leaving the input beside the fuzzer in the build folder.
option(FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(FUZZ_SECONDS 10 CACHE STRING "How long ctest runs each fuzzer")

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ needs clang: CC=clang CXX=clang++ cmake -DFUZZ=ON ...")
  endif()
  if(SANITIZE OR SANITIZE_THREAD)
    message(FATAL_ERROR "FUZZ brings its own sanitizers; build it in a folder of its own")
  endif()
  # -O1 and line tables: the fuzzers still run fast, and the tree builds in far less time
  # than with -O2 -g.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # Builds the fuzzers and what they link, and nothing else of the tree.
  add_custom_target(fuzzers)
endif()

# loader_add_fuzzer(name SOURCE file.cpp CORPUS dir [DICT file] [MAX_LEN bytes] [LIBS ...])
# The seed corpus is read only; what the fuzzer finds new goes to a folder in the build tree.
function(loader_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS;DICT;MAX_LEN" "LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCE})
  loader_warnings(${name})
  target_link_libraries(${name} PRIVATE loader_base ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_found)
  file(MAKE_DIRECTORY ${found})
  set(options -max_total_time=${FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-)
  if(F_DICT)
    list(APPEND options -dict=${F_DICT})
  endif()
  if(F_MAX_LEN)
    list(APPEND options -max_len=${F_MAX_LEN})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${options} ${found} ${F_CORPUS})
  math(EXPR timeout "${FUZZ_SECONDS} + 120")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS fuzz ENVIRONMENT
                       "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()
