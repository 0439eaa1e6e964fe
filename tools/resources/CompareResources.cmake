# Makes the Windows resources afresh and compares them with the committed
# ones: a text or picture changed in the code must be committed there too.
file(REMOVE_RECURSE ${FRESH})
execute_process(COMMAND ${TOOL} ${FRESH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "bootwell-resources failed: ${status}")
endif()
foreach(name strings.rc dialog-texts.h bootwell.ico setup.bmp about.bmp)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FRESH}/${name} ${COMMITTED}/${name}
                    RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "resources/windows/${name} is not what the code makes; "
                            "run: cmake --build build/test --target windows_resources")
    endif()
endforeach()
