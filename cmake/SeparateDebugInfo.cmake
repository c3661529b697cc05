# Windows loads every section of a program or DLL when it starts, the debug
# information that RelWithDebInfo puts there included: some 30 MB for
# quarn.exe, read again for every start of it, its DLLs and its tests (under
# Wine, half of a short run's time). After the link, the debug information
# moves to NAME.debug beside the binary, which keeps a link to it (gdb finds
# it there), and the binary keeps only what runs.
function(quarn_separate_debug_info target)
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "objcopy was not found: it keeps the debug information apart")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
                $<TARGET_FILE_NAME:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-all
                --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
                $<TARGET_FILE_NAME:${target}>
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
        VERBATIM)
endfunction()
