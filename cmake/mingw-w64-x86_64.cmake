# Cross toolchain for the Windows x86-64 target: Debian's mingw-w64 compilers with the posix
# thread model (the win32 model lacks std::mutex), linking every run-time library statically
# so the exe and the test DLL need nothing beside the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIDEWISP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIDEWISP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIDEWISP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TIDEWISP_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIDEWISP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12's -Wrestrict misfires on inlined std::string concatenation at -O2 and above (GCC bug
# 105329); the host build, with another optimisation level, does not meet it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# What the target lacks (the Brotli decoder, a host-built bundle generator) is provided right
# after the top-level project() call.
if(NOT DEFINED CMAKE_PROJECT_tidewisp_INCLUDE)
  set(CMAKE_PROJECT_tidewisp_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/windows-deps.cmake)
endif()
