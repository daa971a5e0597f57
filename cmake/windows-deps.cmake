# Included right after the top-level project() in the Windows cross build: provides the Brotli
# decoder for the target, which Debian ships for the host only. Its sources come from Debian's
# own source package, fetched once per build folder and never kept in the repository; the
# static libraries and pkg-config files land in a private prefix that find_library,
# find_path and pkg-config see as part of the target's root.
if(NOT CMAKE_CROSSCOMPILING OR NOT WIN32)
  return()
endif()

set(TIDEWISP_BROTLI_PREFIX "${CMAKE_BINARY_DIR}/_deps/brotli-target")
set(brotli_unpacked "${CMAKE_BINARY_DIR}/_deps/brotli-source")
set(brotli_build "${CMAKE_BINARY_DIR}/_deps/brotli-build")

if(NOT EXISTS "${TIDEWISP_BROTLI_PREFIX}/lib/libbrotlidec.a")
  if(NOT EXISTS "${brotli_unpacked}/c/include/brotli/decode.h")
    message(STATUS "Fetching Debian's brotli source package for the Windows target")
    execute_process(
      COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/fetch-debian-source.sh" brotli "${brotli_unpacked}"
      RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
      message(FATAL_ERROR "Could not fetch Debian's brotli source package (needs dpkg-dev and apt access)")
    endif()
  endif()
  file(STRINGS "${brotli_unpacked}/debian/changelog" brotli_changelog_head LIMIT_COUNT 1)
  string(REGEX MATCH "\\(([0-9.]+)" _ "${brotli_changelog_head}")
  set(brotli_version "${CMAKE_MATCH_1}")

  message(STATUS "Building the Brotli decoder ${brotli_version} for the Windows target")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/brotli-decoder" -B "${brotli_build}"
            -G "${CMAKE_GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
            -DCMAKE_BUILD_TYPE=Release "-DCMAKE_INSTALL_PREFIX=${TIDEWISP_BROTLI_PREFIX}"
            "-DBROTLI_SOURCE_DIR=${brotli_unpacked}" "-DBROTLI_VERSION=${brotli_version}"
    OUTPUT_QUIET RESULT_VARIABLE configure_result)
  if(configure_result EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${brotli_build}" --target install
                    OUTPUT_QUIET RESULT_VARIABLE build_result)
  endif()
  if(NOT configure_result EQUAL 0 OR NOT build_result EQUAL 0)
    message(FATAL_ERROR "Could not build the Brotli decoder for the Windows target")
  endif()
endif()

list(APPEND CMAKE_FIND_ROOT_PATH "${TIDEWISP_BROTLI_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${TIDEWISP_BROTLI_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The bundle and icon generators must run on the build machine. Given TIDEWISP_BUNDLE_GENERATOR
# and TIDEWISP_ICON_GENERATOR (say, the Linux build's), they are used as they are; otherwise a
# host build of them is made as part of this build, and the Windows shell's folder orders the
# packing and the icon decoding after it.
if(NOT TIDEWISP_BUNDLE_GENERATOR OR NOT TIDEWISP_ICON_GENERATOR)
  include(ExternalProject)
  set(host_tools_dir "${CMAKE_BINARY_DIR}/_deps/host-tools")
  set(host_tools)
  if(NOT TIDEWISP_BUNDLE_GENERATOR)
    set(TIDEWISP_BUNDLE_GENERATOR "${host_tools_dir}/tools/bundle/tidewisp-bundle-gen")
    list(APPEND host_tools tidewisp-bundle-gen)
  endif()
  if(NOT TIDEWISP_ICON_GENERATOR)
    set(TIDEWISP_ICON_GENERATOR "${host_tools_dir}/tools/icon/tidewisp-icon-gen")
    list(APPEND host_tools tidewisp-icon-gen)
  endif()
  ExternalProject_Add(tidewisp_host_tools
    SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/host-tools"
    BINARY_DIR "${host_tools_dir}"
    CMAKE_ARGS "-DTIDEWISP_SOURCE_DIR=${CMAKE_SOURCE_DIR}" -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${host_tools_dir}" --target ${host_tools}
    BUILD_BYPRODUCTS "${TIDEWISP_BUNDLE_GENERATOR}" "${TIDEWISP_ICON_GENERATOR}"
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND "")
endif()
