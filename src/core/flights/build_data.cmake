# Build data compiled into the libraries: the seal check's key table, exponent, fixed model text
# and stage-one key (into vtmcore_flights). vtm_embed_data is also used for the simulator's test
# private keys. The data files are committed; the build never regenerates them.
set_property(GLOBAL PROPERTY VTM_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_data.cmake)

# vtm_embed_data(<target> <header> <output name> Function=path ...): compiles the files into
# <target>, each behind `std::span<const std::uint8_t> Function()` declared in <header>.
function(vtm_embed_data target header name)
  get_property(script GLOBAL PROPERTY VTM_EMBED_SCRIPT)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set(files "")
  foreach(entry IN LISTS ARGN)
    string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
    list(APPEND files ${path})
  endforeach()
  # The entries travel as one argument; a semicolon would split it on the command line.
  string(REPLACE ";" "|" entries "${ARGN}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DINCLUDE=${header} -DENTRIES=${entries}
            -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "Embedding build data into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

set(VTM_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
vtm_embed_data(vtmcore_flights core/flights/seal_data.h seal_data
  BuiltInKeyTableBytes=${VTM_DATA_DIR}/test-keys/keytable.bin
  BuiltInExponentBytes=${VTM_DATA_DIR}/test-keys/exponent.bin
  BuiltInModelTextBytes=${VTM_DATA_DIR}/seal/model-text.bin
  BuiltInStageOneKeyBytes=${VTM_DATA_DIR}/seal/stage-one-key.bin)
