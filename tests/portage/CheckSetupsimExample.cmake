# Runs the example that `setupsim --help` prints, as a person would copy it, and checks that it takes the setup's
# normal path: the product choice opens with the products of the bits ticked and returns the ticked ones, and the
# information page shows the summary of the chosen products.
#   cmake -DSETUPSIM=<program> -DSCRIPT=<file to write> -P CheckSetupsimExample.cmake
execute_process(COMMAND ${SETUPSIM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "setupsim --help exited with ${rc}")
endif()
string(FIND "${help}" "Example:" at)
if(at EQUAL -1)
    message(FATAL_ERROR "setupsim --help shows no example:\n${help}")
endif()
string(SUBSTRING "${help}" ${at} -1 example)
string(REGEX MATCHALL "\n  [^\n]+" lines "${example}")
set(script "")
foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 3 -1 line)
    string(APPEND script "${line}\n")
endforeach()
file(WRITE ${SCRIPT} "${script}")

execute_process(COMMAND ${SETUPSIM} ${SCRIPT} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the example exited with ${rc}:\n${err}\n${out}")
endif()
foreach(expected
        # Larkspur and Quillon ticked by the bits 0x50, Brassica by the person; Next returns all three.
        "check item 7000 of dialog 7000 = 1" "check item 7002 of dialog 7000 = 1" "check item 7001 of dialog 7000 = 1"
        "DoModalSelect\\(Setup, 0x50\\) = 112"
        # The page takes the setup page's place, and the information page lists the chosen products.
        "setpos dialog 7000 topmost to \\(200,150\\)-\\(700,510\\)"
        "text item 1000 of dialog 7001 = \"[^\n]*Larkspur[^\n]*Brassica[^\n]*Quillon"
        "DoModalInfo\\(Setup, 0x70\\) = 1")
    if(NOT out MATCHES "${expected}")
        message(FATAL_ERROR "the example's run shows no '${expected}':\n${out}")
    endif()
endforeach()
file(REMOVE ${SCRIPT})
