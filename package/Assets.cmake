# Data files of one's own, made at build time by the installed tools and put beside the
# program, where DOS names resolve (the current folder, or --dir):
#
#   modex_add_images(TARGET prog OUTPUT SPRITES.DAT IMAGES ship.png rock.png
#                    [PALETTE colours.png] [HEADER sprites.h] [NAMESPACE sprites])
#     mkimage: the palette record at offset 0, then one bitmap record per PNG. The header
#     (default: the data file's name in lower case, .h) names the offsets; prog includes it
#     as "sprites.h".
#   modex_add_module(TARGET prog OUTPUT SONG.CMOD MODULE song.mod)
#     modpack: the compressed module the music library loads.
#
# Relative inputs are taken from the calling folder, outputs go to its build folder.

# The data file is also kept in the target's MODEX_TOOLKIT_DATA_FILES, which modex_add_web_page
# puts beside the program in the page.
function(_modex_toolkit_asset_target target kind output)
  string(MAKE_C_IDENTIFIER "${target}_${kind}_${output}" name)
  add_custom_target(${name} DEPENDS ${ARGN})
  add_dependencies(${target} ${name})
  list(GET ARGN 0 data_file)
  set_property(TARGET ${target} APPEND PROPERTY MODEX_TOOLKIT_DATA_FILES ${data_file})
endfunction()

function(modex_add_images)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT;PALETTE;HEADER;NAMESPACE" "IMAGES")
  if(NOT arg_TARGET OR NOT arg_OUTPUT OR NOT arg_IMAGES)
    message(FATAL_ERROR "modex_add_images: TARGET, OUTPUT and IMAGES are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "modex_add_images: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT arg_HEADER)
    cmake_path(GET arg_OUTPUT STEM LAST_ONLY stem)
    string(TOLOWER "${stem}.h" arg_HEADER)
  endif()
  set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/modex_headers/${arg_TARGET})
  cmake_path(ABSOLUTE_PATH arg_HEADER BASE_DIRECTORY ${header_dir})
  set(images "")
  foreach(image IN LISTS arg_IMAGES)
    cmake_path(ABSOLUTE_PATH image BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND images ${image})
  endforeach()
  set(options "")
  if(arg_PALETTE)
    cmake_path(ABSOLUTE_PATH arg_PALETTE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND options --palette ${arg_PALETTE})
  endif()
  if(arg_NAMESPACE)
    list(APPEND options --namespace ${arg_NAMESPACE})
  endif()
  cmake_path(GET arg_OUTPUT FILENAME name)
  cmake_path(GET arg_HEADER PARENT_PATH include_dir)
  # Ninja makes the folders of a command's outputs, Make does not: made here for every generator.
  file(MAKE_DIRECTORY ${include_dir})
  cmake_path(GET arg_OUTPUT PARENT_PATH output_dir)
  file(MAKE_DIRECTORY ${output_dir})
  list(JOIN arg_IMAGES " " image_names)
  add_custom_command(OUTPUT ${arg_OUTPUT} ${arg_HEADER}
    COMMAND modex_toolkit::mkimage --output ${arg_OUTPUT} --header ${arg_HEADER} ${options}
            ${images}
    DEPENDS modex_toolkit::mkimage ${images} ${arg_PALETTE}
    COMMENT "Making ${name} from ${image_names}"
    VERBATIM)
  _modex_toolkit_asset_target(${arg_TARGET} images ${name} ${arg_OUTPUT} ${arg_HEADER})
  target_include_directories(${arg_TARGET} PRIVATE ${include_dir})
endfunction()

function(modex_add_module)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT;MODULE" "")
  if(NOT arg_TARGET OR NOT arg_OUTPUT OR NOT arg_MODULE)
    message(FATAL_ERROR "modex_add_module: TARGET, OUTPUT and MODULE are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "modex_add_module: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  cmake_path(ABSOLUTE_PATH arg_MODULE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(GET arg_OUTPUT FILENAME name)
  cmake_path(GET arg_OUTPUT PARENT_PATH output_dir)
  file(MAKE_DIRECTORY ${output_dir})
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND modex_toolkit::modpack --keep --force ${arg_MODULE} ${arg_OUTPUT}
    DEPENDS modex_toolkit::modpack ${arg_MODULE}
    COMMENT "Packing ${name} from ${arg_MODULE}"
    VERBATIM)
  _modex_toolkit_asset_target(${arg_TARGET} module ${name} ${arg_OUTPUT})
endfunction()
