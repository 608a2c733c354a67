# corvan_add_plugin(<target> SOURCES <files...> LIBS <static libs...>)
# A VST 2 plug-in library: <target>.so in ${CORVAN_PLUGIN_DIR}, exporting only VSTPluginMain and main.
function(corvan_add_plugin target)
    cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} SHARED ${P_SOURCES})
    target_link_libraries(${target} PRIVATE ${P_LIBS})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${CORVAN_PLUGIN_DIR})
    target_link_options(${target} PRIVATE
        -Wl,--no-undefined
        -Wl,--version-script=${CMAKE_SOURCE_DIR}/platform/vst2/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/vst2/exports.map)
endfunction()

# corvan_add_gtest(<target> SOURCES <files...> LIBS <libs...>)
# One GoogleTest program; its cases are registered with CTest one by one at test time. It runs in a temporary folder
# of its own that must be empty when its tests are done (tests/support/TempFolderOfItsOwn.cpp).
function(corvan_add_gtest target)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    set_property(GLOBAL APPEND PROPERTY CORVAN_GTESTS ${target})
    target_link_libraries(${target} PRIVATE ${T_LIBS} corvan_test_support corvan_test_tmpdir GTest::gtest
                                            GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "CORVAN_PLUGIN_DIR=${CORVAN_PLUGIN_DIR}"
                   ENVIRONMENT_MODIFICATION "CORVAN_BINARY_DIR=set:${CMAKE_BINARY_DIR}"
                   ${T_PROPERTIES})
endfunction()

# corvan_add_bench(<target> SOURCES <files...> LIBS <libs...>)
function(corvan_add_bench target)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${B_SOURCES})
    target_link_libraries(${target} PRIVATE ${B_LIBS} corvan_test_support benchmark::benchmark
                                            benchmark::benchmark_main)
endfunction()
