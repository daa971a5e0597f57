# tidewisp_bundle_format: the bundle's format (key normalisation, hash split, slot formula,
# stored blocks), the one piece that the generator and the run-time lookup both link. Included
# by the generator's folder and by this one; the first to include it defines it.
include_guard(GLOBAL)

add_library(tidewisp_bundle_format STATIC
  "${CMAKE_CURRENT_LIST_DIR}/asset_key.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/bundle_format.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/siphash.cpp")
target_include_directories(tidewisp_bundle_format PUBLIC "${CMAKE_CURRENT_LIST_DIR}/..")
