# Helpers shared by every module's CMakeLists.txt.

# qv_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One GoogleTest executable, registered with CTest as one test.
function(qv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# qv_add_fuzzer(NAME SOURCES ... [LIBS ...] [RUNS n])
# A libFuzzer target, run by CTest with a fixed seed and run count, starting from the
# inputs in the target's seeds/ folder (read, never written). Inputs reach 4096 bytes:
# deep enough to pass every reader's nesting limit (the bridge's 512 levels take 1026).
# Only in the clang sanitizer build.
function(qv_add_fuzzer name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  file(GLOB seeds CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/seeds/*")
  list(JOIN seeds "," seed_list)
  set(seed_option)
  if(seed_list)
    set(seed_option -seed_inputs=${seed_list})
  endif()
  add_test(NAME ${name} COMMAND ${name} -seed=1 -runs=${F_RUNS} -max_len=4096 ${seed_option})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# qv_embed_assets(TARGET DIR SYMBOL)
# A static library with every file under DIR as a Brotli-compressed entry of an
# embedded asset table, returned by `qv::shell::EmbeddedAssets qv::assets::SYMBOL()`.
# Regenerated whenever a file under DIR changes, appears or goes.
function(qv_embed_assets target dir symbol)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND qv_embed_assets_tool ${dir} ${symbol} ${out}
    DEPENDS qv_embed_assets_tool ${files}
    COMMENT "Embedding ${dir}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_link_libraries(${target} PUBLIC qv_shell_assets)
endfunction()
