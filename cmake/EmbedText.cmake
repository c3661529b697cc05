# quarn_embed_text(OUTPUT INPUT SYMBOL): a C++ source that holds the text of
# INPUT as `extern const char SYMBOL[]` (in namespace quarn, ending in a NUL),
# made again whenever INPUT changes. Used for the run report's schema, which
# quarn validates records against and which stays the one source of its rules.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P EmbedText.cmake)
# it writes the source.

if(CMAKE_SCRIPT_MODE_FILE)
    file(READ "${INPUT}" bytes HEX)
    get_filename_component(folder "${OUTPUT}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${bytes}")
    file(WRITE "${OUTPUT}.tmp"
         "// Made by cmake/EmbedText.cmake from ${INPUT}: do not edit.\n"
         "namespace quarn {\nextern const char ${SYMBOL}[];\n"
         "const char ${SYMBOL}[] = {${chars}'\\0'};\n}\n")
    file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
    return()
endif()

set(quarn_embed_text_script ${CMAKE_CURRENT_LIST_FILE})
function(quarn_embed_text output input symbol)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P
                ${quarn_embed_text_script}
        DEPENDS ${input} ${quarn_embed_text_script}
        COMMENT "Embedding ${input}")
endfunction()
