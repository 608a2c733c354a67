# CTest names a value-parameterised case after what GoogleTest prints of its value; a struct without a PrintTo prints
# as its raw bytes, padding included, and the names change from build to build. Fails on any such name.
#   cmake -DPROGRAMS=<program>|<program>... -P CheckTestNames.cmake
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(found "")
foreach(program IN LISTS programs)
    execute_process(COMMAND ${program} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${program} --gtest_list_tests exited with ${rc}")
    endif()
    string(REGEX MATCHALL "[^\n]*-byte object <[^\n]*" raw "${listing}")
    foreach(line IN LISTS raw)
        get_filename_component(name ${program} NAME)
        string(APPEND found "\n  ${name}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "cases named after raw bytes (give the parameter type a PrintTo):${found}")
endif()
