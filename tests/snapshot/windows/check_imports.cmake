# Checks what an executable imports from one DLL, read from the import table that objdump prints.
#   -DOBJDUMP=<objdump of the target>  -DEXECUTABLE=<file>  -DDLL=<name, any letter case>
#   -DMODE=EXACTLY -DNAMES=<names>   the imports from DLL are exactly these (empty: none at all)
#   -DMODE=NONE_OF -DNAMES=<names>   none of these is imported from DLL
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE}
    OUTPUT_VARIABLE dump RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed: ${errors}")
endif()
if(NOT dump MATCHES "DLL Name: ")
    message(FATAL_ERROR "no import table found in ${EXECUTABLE}")
endif()

# A DLL may have several import blocks; each lists "vma hint name" lines after its name.
string(TOLOWER "${DLL}" wanted_dll)
string(REPLACE "\n" ";" lines "${dump}")
set(imports "")
set(in_wanted_block FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^\tDLL Name: (.+)$")
        string(TOLOWER "${CMAKE_MATCH_1}" dll)
        string(STRIP "${dll}" dll)
        if(dll STREQUAL wanted_dll)
            set(in_wanted_block TRUE)
        else()
            set(in_wanted_block FALSE)
        endif()
    elseif(in_wanted_block AND line MATCHES "^\t[0-9a-fA-F]+\t +[0-9]+  ([^ \t]+)")
        list(APPEND imports "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[^ \t]")
        set(in_wanted_block FALSE)  # the next section of the dump
    endif()
endforeach()
list(SORT imports)

if(MODE STREQUAL "EXACTLY")
    set(expected "${NAMES}")
    list(SORT expected)
    if(NOT "${imports}" STREQUAL "${expected}")
        message(FATAL_ERROR
            "${EXECUTABLE} imports [${imports}] from ${DLL}, expected exactly [${expected}]")
    endif()
elseif(MODE STREQUAL "NONE_OF")
    foreach(name IN LISTS NAMES)
        if(name IN_LIST imports)
            message(FATAL_ERROR "${EXECUTABLE} imports ${name} from ${DLL} at load time")
        endif()
    endforeach()
else()
    message(FATAL_ERROR "MODE must be EXACTLY or NONE_OF, not '${MODE}'")
endif()
message(STATUS "${DLL} imports of ${EXECUTABLE}: [${imports}]")
