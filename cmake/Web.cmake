# The browser build (emscripten): the libraries scripts/web-deps built from Debian's sources in
# PEL_WEB_DEPS, under the same imported-target names the desktop build finds, so every
# module's CMakeLists stays as it is. What the browser lacks is stood for here:
#   OpenSSL::Crypto  the OpenSSL calls the game makes, carried out by mbedTLS (web/compat/openssl)
#   CURL::libcurl    nothing: HTTP goes through the browser's fetch (engine/platform/HttpClientWeb.cpp)
#   Threads          -pthread only when PEL_WEB_THREADS is on (the page must then be cross-origin isolated)
# and web/compat holds the C++20 headers libc++ 13 lacks (<coroutine>, bit_cast, ...).
set(PEL_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "scripts/web-deps' install folder")
option(PEL_WEB_THREADS "Browser build with threads (needs COOP/COEP on the page)" OFF)
if(NOT EXISTS "${PEL_WEB_DEPS}/.done")
  message(FATAL_ERROR "no web libraries in ${PEL_WEB_DEPS}: run scripts/web-deps first")
endif()
list(APPEND CMAKE_PREFIX_PATH "${PEL_WEB_DEPS}")
list(APPEND CMAKE_FIND_ROOT_PATH "${PEL_WEB_DEPS}")

# Exceptions on everywhere (a JSON parse error is caught, not an abort), in wasm's own form.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
if(PEL_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/web/compat")

# Only the libraries built here: emscripten's sysroot has an SDL2 config of its own that would
# turn on its downloading port.
set(_ours PATHS "${PEL_WEB_DEPS}" NO_DEFAULT_PATH)
find_package(box2d 2.4 CONFIG REQUIRED ${_ours})
find_package(SDL2 CONFIG REQUIRED ${_ours})
find_package(Freetype REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED ${_ours})
find_package(SDL2_mixer CONFIG REQUIRED ${_ours})
add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
target_link_libraries(SDL2_ttf::SDL2_ttf INTERFACE SDL2_ttf::SDL2_ttf-static SDL2::SDL2)
add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
target_link_libraries(SDL2_mixer::SDL2_mixer INTERFACE SDL2_mixer::SDL2_mixer-static SDL2::SDL2)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${PEL_WEB_DEPS}/include")
add_library(pel_web_stb STATIC "${PROJECT_SOURCE_DIR}/web/compat/StbImplementations.c")
target_include_directories(pel_web_stb SYSTEM PUBLIC "${PEL_WEB_DEPS}/include/stb")
add_library(PkgConfig::STB ALIAS pel_web_stb)

# SQLite from its amalgamation; one thread touches it (SQLITE_THREADSAFE=0 without threads).
add_library(pel_web_sqlite STATIC "${PEL_WEB_DEPS}/src/sqlite3.c")
target_include_directories(pel_web_sqlite SYSTEM PUBLIC "${PEL_WEB_DEPS}/include")
if(PEL_WEB_THREADS)
  target_compile_definitions(pel_web_sqlite PRIVATE SQLITE_THREADSAFE=1)
else()
  target_compile_definitions(pel_web_sqlite PRIVATE SQLITE_THREADSAFE=0)
endif()
target_compile_definitions(pel_web_sqlite PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_FOREIGN_KEYS=0)
add_library(SQLite::SQLite3 ALIAS pel_web_sqlite)

# The polygon clipper from its one source file (Debian's libpolyclipping source).
add_library(pel_web_polyclipping STATIC "${PEL_WEB_DEPS}/src/clipper.cpp")
target_include_directories(pel_web_polyclipping SYSTEM PUBLIC "${PEL_WEB_DEPS}/include"
  "${PEL_WEB_DEPS}/include/polyclipping")
add_library(PkgConfig::POLYCLIPPING ALIAS pel_web_polyclipping)

add_library(pel_web_crypto STATIC "${PROJECT_SOURCE_DIR}/web/compat/openssl/MbedCrypto.cpp")
target_include_directories(pel_web_crypto SYSTEM PUBLIC "${PROJECT_SOURCE_DIR}/web/compat" "${PEL_WEB_DEPS}/include")
target_link_libraries(pel_web_crypto PUBLIC "${PEL_WEB_DEPS}/lib/libmbedcrypto.a")
add_library(OpenSSL::Crypto ALIAS pel_web_crypto)

add_library(CURL::libcurl INTERFACE IMPORTED)
target_link_options(CURL::libcurl INTERFACE -sFETCH=1)
add_library(Threads::Threads INTERFACE IMPORTED)

# The game's page: pelmora.js and .wasm, the resource package pelmora.data (made by
# tools/web-package, fonts cut to the game's glyphs) and web/index.html, all in the target's
# folder, which is what a web host serves.
function(pel_web_program target)
  set(_package "${CMAKE_CURRENT_BINARY_DIR}/package")
  file(GLOB_RECURSE _resources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*")
  add_custom_command(OUTPUT "${_package}/.stamp"
    COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/tools/web-package" "${_package}/resources"
    COMMAND ${CMAKE_COMMAND} -E touch "${_package}/.stamp"
    DEPENDS ${_resources} "${PROJECT_SOURCE_DIR}/tools/web-package"
    COMMENT "Packing the resources for the browser")
  add_custom_target(${target}_package DEPENDS "${_package}/.stamp")
  add_dependencies(${target} ${target}_package)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_pel_world_to_client,_pel_ui_center,_pel_frame_count,_pel_type_text,_pel_key_down
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8,getValue,FS
    -lidbfs.js
    "@${PROJECT_SOURCE_DIR}/web/link.rsp"
    "SHELL:--preload-file ${_package}/resources@/resources")
  if(NOT PEL_WEB_THREADS)
    # worker: the editor's Prove runs this build headless in web workers (web/pelmora-probe.js).
    target_link_options(${target} PRIVATE -sENVIRONMENT=web,worker)
  else()
    target_link_options(${target} PRIVATE -sENVIRONMENT=web,worker)
    # Every thread the game starts (up to 7 raster workers, 2 for the worker pool) is a web
    # worker made before main: one started later would not run until the frame returns to the
    # browser, and the frame waits for it.
    target_link_options(${target} PRIVATE -sPTHREAD_POOL_SIZE=10)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${target}-threads")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_package}/.stamp" "${PROJECT_SOURCE_DIR}/web/link.rsp")
  if(NOT PEL_WEB_THREADS)
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/index.html" "${CMAKE_CURRENT_BINARY_DIR}/pelmora-probe.js"
      COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/index.html" "${CMAKE_CURRENT_BINARY_DIR}/index.html"
      COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/pelmora-probe.js"
        "${CMAKE_CURRENT_BINARY_DIR}/pelmora-probe.js"
      DEPENDS "${PROJECT_SOURCE_DIR}/web/index.html" "${PROJECT_SOURCE_DIR}/web/pelmora-probe.js")
    add_custom_target(${target}_page ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/index.html"
      "${CMAKE_CURRENT_BINARY_DIR}/pelmora-probe.js")
    add_dependencies(${target} ${target}_page)
  endif()
endfunction()
