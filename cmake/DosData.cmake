# cmake -DFROM=native-assets -DTO=dos-folder -P DosData.cmake
# Copies the programs' data under DOS names; says what is missing instead of failing, since the
# executables are useful without it.
foreach(pair "BLITTO.DAT=BLITTO.DAT" "demo.cmod=DEMO.CMO")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(EXISTS ${FROM}/${from})
    file(COPY_FILE ${FROM}/${from} ${TO}/${to} ONLY_IF_DIFFERENT)
  else()
    message(STATUS "${FROM}/${from} is missing: build the native tools first "
                   "(scripts/build.sh dos does), or ${to} will not be beside the programs")
  endif()
endforeach()
