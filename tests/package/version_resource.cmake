# Checks the version resource of a Windows program or installer, the one
# Explorer's Properties page shows: the version in numbers (VS_FIXEDFILEINFO)
# and as text, with the product, the copyright and the license. Read back with
# wrestool (icoutils). Expects VERSION and a fail() function of the caller.
#   check_version_resource(<file> <original file name> <scratch folder>)

# A text as its UTF-16LE bytes, in hexadecimal.
function(utf16_hex out text)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} ${hex} PARENT_SCOPE)
endfunction()

function(check_version_resource file original_name scratch)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" parts "${VERSION}")
  set(version_numbers "${CMAKE_MATCH_2};${CMAKE_MATCH_1};0;${CMAKE_MATCH_3}")
  set(fixed_version "")
  foreach(number IN LISTS version_numbers)
    # 16 bits, little-endian: the minor number, the major, the build (0), the patch.
    math(EXPR low "${number} % 256" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR high "${number} / 256" OUTPUT_FORMAT HEXADECIMAL)
    foreach(byte IN ITEMS ${low} ${high})
      string(REGEX REPLACE "^0x" "" byte ${byte})
      string(LENGTH "${byte}" digits)
      if(digits EQUAL 1)
        set(byte "0${byte}")
      endif()
      string(APPEND fixed_version ${byte})
    endforeach()
  endforeach()
  execute_process(COMMAND wrestool -x -R --type=16 ${file}
                  OUTPUT_FILE ${scratch}/${original_name}.version RESULT_VARIABLE status)
  file(READ ${scratch}/${original_name}.version resource HEX)
  if(NOT status EQUAL 0 OR resource STREQUAL "")
    fail("${original_name} has no version resource")
  endif()
  # The fixed part: its signature and structure version (windres writes 1.0,
  # makensis 0), then the file's version and the product's.
  if(NOT resource MATCHES "bd04effe0000(0100|0000)${fixed_version}${fixed_version}")
    fail("${original_name}: the version numbers are not ${VERSION}")
  endif()
  foreach(pair IN ITEMS "ProductName|prime_factors" "FileVersion|${VERSION}"
                        "ProductVersion|${VERSION}" "OriginalFilename|${original_name}"
                        "LegalCopyright|Copyright (c) 2026 the prime_factors developers"
                        "Comments|MIT License")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 value)
    utf16_hex(key_hex "${key}")
    utf16_hex(value_hex "${value}")
    # The key, its terminating zero and padding to 32 bits, then the value.
    if(NOT resource MATCHES "${key_hex}0000(0000)?${value_hex}")
      fail("${original_name}: the version resource has no ${key} \"${value}\"")
    endif()
  endforeach()
  utf16_hex(description_hex "FileDescription")
  if(NOT resource MATCHES "${description_hex}0000(0000)?([1-9a-f][0-9a-f]00)+")
    fail("${original_name}: the version resource has no FileDescription")
  endif()
endfunction()
