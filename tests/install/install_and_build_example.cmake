# Installs the build into a fresh prefix, copies examples/ out of the source tree and builds it
# against that prefix alone, as someone writing their own program would.
# In: BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER BUILD_TYPE CXX_FLAGS
include(${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake)
set(prefix ${WORK_DIR}/prefix)
set(example_source ${WORK_DIR}/example)
set(example_build ${WORK_DIR}/example-build)
fresh_folder(${WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run("the installed modpack" ${prefix}/bin/modpack --info ${prefix}/share/modex_toolkit/demo.cmod)
file(COPY ${SOURCE_DIR}/examples/ DESTINATION ${example_source})
run("configuring the example" ${CMAKE_COMMAND} -S ${example_source} -B ${example_build}
    -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
run("building the example" ${CMAKE_COMMAND} --build ${example_build})

# The package came from the prefix, and nothing of the source or build tree was used.
check_package_from_prefix(${example_build} ${prefix})
foreach(file compile_commands.json build.ninja)
  file(READ ${example_build}/${file} text)
  string(REPLACE "${WORK_DIR}" "" text "${text}")
  string(FIND "${text}" "${SOURCE_DIR}/" at)
  if(NOT at EQUAL -1)
    math(EXPR from "${at} - 60")
    string(SUBSTRING "${text}" ${from} 200 context)
    message(FATAL_ERROR "${file} names the source tree: ...${context}...")
  endif()
endforeach()
