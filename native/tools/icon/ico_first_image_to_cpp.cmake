# Decodes the first image of an ICO file (a 32-bit uncompressed bitmap) into 16 x 16 RGBA,
# top row first, and writes it as the C++ definition of tidewisp::kDefaultWindowIconRgba.
# Runs at build time: cmake -DICO=<file.ico> -DOUT=<file.cpp> -P ico_first_image_to_cpp.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ICO OR NOT DEFINED OUT)
  message(FATAL_ERROR "usage: cmake -DICO=<file.ico> -DOUT=<file.cpp> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(icon_size 16)
file(READ "${ICO}" ico_hex HEX)
string(LENGTH "${ico_hex}" hex_length)
math(EXPR file_size "${hex_length} / 2")

function(fail why)
  message(FATAL_ERROR "${ICO}: ${why}")
endfunction()

# read_le(<var> <offset> <bytes>): unsigned little-endian integer at a byte offset.
function(read_le var offset bytes)
  math(EXPR end "${offset} + ${bytes}")
  if(end GREATER file_size)
    fail("truncated (needs ${end} bytes, has ${file_size})")
  endif()
  set(value_hex "")
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last})
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${ico_hex}" ${at} 2 byte_hex)
    string(PREPEND value_hex "${byte_hex}")
  endforeach()
  math(EXPR value "0x${value_hex}")
  set(${var} ${value} PARENT_SCOPE)
endfunction()

read_le(reserved 0 2)
read_le(type 2 2)
read_le(count 4 2)
if(NOT reserved EQUAL 0 OR NOT type EQUAL 1 OR count EQUAL 0)
  fail("not an icon file with at least one image")
endif()

read_le(entry_width 6 1)
read_le(entry_height 7 1)
read_le(image_bytes 14 4)
read_le(image_offset 18 4)
if(NOT entry_width EQUAL icon_size OR NOT entry_height EQUAL icon_size)
  fail("first image is ${entry_width} x ${entry_height}, expected ${icon_size} x ${icon_size}")
endif()
math(EXPR image_end "${image_offset} + ${image_bytes}")
if(image_end GREATER file_size)
  fail("first image lies outside the file")
endif()

read_le(png_magic ${image_offset} 4)
if(png_magic EQUAL 0x474E5089)
  fail("first image is a PNG, expected a bitmap")
endif()

read_le(header_size ${image_offset} 4)
math(EXPR at "${image_offset} + 4")
read_le(width ${at} 4)
math(EXPR at "${image_offset} + 8")
read_le(height_twice ${at} 4)
math(EXPR at "${image_offset} + 14")
read_le(bit_count ${at} 2)
math(EXPR at "${image_offset} + 16")
read_le(compression ${at} 4)
math(EXPR expected_height_twice "${icon_size} * 2")
if(header_size LESS 40 OR NOT width EQUAL icon_size OR NOT height_twice EQUAL expected_height_twice)
  fail("first image has an unexpected bitmap header")
endif()
if(NOT bit_count EQUAL 32 OR NOT compression EQUAL 0)
  fail("first image has ${bit_count} bits per pixel (compression ${compression}), expected 32 uncompressed")
endif()

math(EXPR pixels_at "${image_offset} + ${header_size}")
math(EXPR row_bytes "${icon_size} * 4")
math(EXPR mask_at "${pixels_at} + ${row_bytes} * ${icon_size}")
math(EXPR mask_row_bytes "((${icon_size} + 31) / 32) * 4")
math(EXPR data_end "${mask_at} + ${mask_row_bytes} * ${icon_size}")
if(data_end GREATER image_end)
  fail("first image is shorter than its pixels and mask")
endif()

# Old-style icons leave alpha at zero everywhere and mark transparency in the AND mask only.
set(alpha_in_use FALSE)
math(EXPR last_pixel "${icon_size} * ${icon_size} - 1")
foreach(i RANGE ${last_pixel})
  math(EXPR at "(${pixels_at} + ${i} * 4 + 3) * 2")
  string(SUBSTRING "${ico_hex}" ${at} 2 alpha_hex)
  if(NOT alpha_hex STREQUAL "00")
    set(alpha_in_use TRUE)
    break()
  endif()
endforeach()

math(EXPR last_index "${icon_size} - 1")
set(body "")
foreach(y RANGE ${last_index})
  math(EXPR source_row "${last_index} - ${y}")
  set(line "   ")
  foreach(x RANGE ${last_index})
    math(EXPR at "(${pixels_at} + ${source_row} * ${row_bytes} + ${x} * 4) * 2")
    string(SUBSTRING "${ico_hex}" ${at} 8 bgra)
    string(SUBSTRING "${bgra}" 0 2 b)
    string(SUBSTRING "${bgra}" 2 2 g)
    string(SUBSTRING "${bgra}" 4 2 r)
    string(SUBSTRING "${bgra}" 6 2 a)
    if(NOT alpha_in_use)
      math(EXPR mask_byte_at "${mask_at} + ${source_row} * ${mask_row_bytes} + ${x} / 8")
      read_le(mask_byte ${mask_byte_at} 1)
      math(EXPR transparent "(${mask_byte} >> (7 - ${x} % 8)) & 1")
      if(transparent)
        set(a "00")
      else()
        set(a "ff")
      endif()
    endif()
    string(APPEND line " 0x${r}, 0x${g}, 0x${b}, 0x${a},")
  endforeach()
  string(APPEND body "${line}\n")
endforeach()

file(CONFIGURE OUTPUT "${OUT}" @ONLY CONTENT [=[
// Generated at build time from the first image of Wispkin-icon.ico; do not edit.
#include "default_window_icon.h"

namespace tidewisp {

const std::uint8_t kDefaultWindowIconRgba[kDefaultWindowIconBytes] = {
@body@};

} // namespace tidewisp
]=])
