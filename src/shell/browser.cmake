# The browser build of build-web/korvane.js and korvane.wasm (emcmake): the same interpreter
# with emscripten's SDL 1.2, which draws onto the page's canvas and takes its keys and mouse.
#
# The interpreter's loops block, so ASYNCIFY lets them hand back to the page: every wait and
# the host poll sleep through media's browser pause. The page runs each program in its own
# instance (MODULARIZE), writes the program into the virtual file system before main, and
# reads the machine through the exported accessors of browser_debug.cpp.
#
# ASYNCIFY instruments every function that can reach the pause, directly or through a call by
# pointer, and the instrumentation slows a function down by about a fifth. The passes between
# polls (runPassesInPlace) call nothing through the table and never wait, so the analysis leaves
# them and all they call uninstrumented by itself, with no list to keep by hand that would be
# unsafe once it went stale; for that the browser build leaves the blocks' calls of table
# handlers out (KORVANE_BLOCK_CALLS, off here). The symbol map (korvane.js.symbols) names the
# module's functions for tests/web/page_test.mjs, which checks that this still holds, and
# tests/web/bench.mjs, which reports it.
#
# Binaryen inlines every function that has one caller, however large, which put the loop of the
# blocks and the four per-direction loops into runPassesInPlace as one function; V8 compiles
# countdown's loop a few per cent faster when those large loops stay functions of their own.
add_executable(korvane browser_main.cpp browser_debug.cpp)
target_link_libraries(korvane PRIVATE korvane_shell PkgConfig::SDL)
set(korvane_browser_exports
  _main _malloc _free
  _browserMachine _browserStackValue _browserRegister _browserGridCell _browserSetControl
  _browserControl _browserItemNames _browserRedrawMark)
list(JOIN korvane_browser_exports "," korvane_browser_export_list)
target_link_options(korvane PRIVATE
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=browserPause
  -sASYNCIFY_STACK_SIZE=65536
  -sINITIAL_MEMORY=64MB
  -sALLOW_MEMORY_GROWTH=1
  -sMODULARIZE=1
  -sEXPORT_NAME=createKorvane
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=1
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=${korvane_browser_export_list}"
  "-sEXPORTED_RUNTIME_METHODS=FS,HEAPU8,HEAPF64"
  --emit-symbol-map
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=500
  "--js-library=${CMAKE_SOURCE_DIR}/src/media/browser_pause.js")
set_property(TARGET korvane APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/media/browser_pause.js)
set_target_properties(korvane PROPERTIES SUFFIX ".js")

# The programs the page offers: every example and the default program, with their names.
file(GLOB korvane_examples RELATIVE ${CMAKE_SOURCE_DIR}/examples
  CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.txt)
set(korvane_program_names "\"korvane.txt\"")
configure_file(${CMAKE_SOURCE_DIR}/korvane.txt ${CMAKE_BINARY_DIR}/programs/korvane.txt COPYONLY)
foreach(example IN LISTS korvane_examples)
  configure_file(${CMAKE_SOURCE_DIR}/examples/${example}
    ${CMAKE_BINARY_DIR}/programs/examples/${example} COPYONLY)
  string(APPEND korvane_program_names ", \"examples/${example}\"")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/programs/index.json "[${korvane_program_names}]\n")

# The page's hover help, written at build time from the instruction rows by
# tools/make_instruction_help.cpp, built here as a module for node with the real file system,
# since this tree holds no native programs. It is run by node itself: the emulator Debian's
# toolchain file names passes node a flag that node 20 refuses.
find_program(KORVANE_NODE NAMES node nodejs REQUIRED)
add_executable(make_instruction_help ${CMAKE_SOURCE_DIR}/tools/make_instruction_help.cpp)
target_link_libraries(make_instruction_help PRIVATE korvane_graphics)
target_link_options(make_instruction_help PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sINITIAL_MEMORY=64MB -sWASM_ASYNC_COMPILATION=0 "--js-library=${CMAKE_SOURCE_DIR}/src/media/browser_pause.js")
set_target_properties(make_instruction_help PROPERTIES SUFFIX ".js")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/instruction_help.js
  COMMAND ${KORVANE_NODE} $<TARGET_FILE:make_instruction_help> ${CMAKE_BINARY_DIR}/instruction_help.js
  DEPENDS make_instruction_help
  COMMENT "Writing the page's instruction help from the instruction rows"
  VERBATIM)
add_custom_target(instruction_help ALL DEPENDS ${CMAKE_BINARY_DIR}/instruction_help.js)

# The page's GIF encoder, omggif, pinned in tests/web's lock file: copied from there into the
# page (nothing loads from the network), once `npm ci` has run in tests/web. Without it the
# page works and Record GIF says it is missing.
set(korvane_gif_encoder ${CMAKE_SOURCE_DIR}/tests/web/node_modules/omggif/omggif.js)
if(EXISTS ${korvane_gif_encoder})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/omggif.js
    COMMAND ${CMAKE_COMMAND} -E copy ${korvane_gif_encoder} ${CMAKE_BINARY_DIR}/omggif.js
    DEPENDS ${korvane_gif_encoder}
    VERBATIM)
  add_custom_target(gif_encoder ALL DEPENDS ${CMAKE_BINARY_DIR}/omggif.js)
else()
  message(STATUS "tests/web has no omggif (run npm ci there): the page records no GIF")
endif()

# The page's scripts bundled into one by esbuild, for the single-file page (scripts/web.sh
# --single-file) and the page's Export button; the site and the development server serve the
# modules themselves. Bundled from a copy beside the instruction help written above, so that
# the help, which the page imports when it is wanted, travels inside the bundle too. The editor
# component comes from the packages pinned in tests/web (scripts/web.sh installs them).
find_program(KORVANE_ESBUILD esbuild REQUIRED)
file(GLOB korvane_page_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.js)
set(korvane_bundle_sources ${CMAKE_BINARY_DIR}/bundle-sources)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/playground.bundle.js
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${korvane_bundle_sources}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${korvane_bundle_sources}
  COMMAND ${CMAKE_COMMAND} -E copy ${korvane_page_scripts} ${CMAKE_BINARY_DIR}/instruction_help.js
    ${korvane_bundle_sources}
  COMMAND ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:${CMAKE_SOURCE_DIR}/tests/web/node_modules"
    ${KORVANE_ESBUILD} ${korvane_bundle_sources}/playground.js --bundle --minify
    --format=iife --log-level=warning --outfile=${CMAKE_BINARY_DIR}/playground.bundle.js
  DEPENDS ${korvane_page_scripts} ${CMAKE_BINARY_DIR}/instruction_help.js
    ${CMAKE_SOURCE_DIR}/tests/web/package-lock.json
  VERBATIM)
add_custom_target(korvane_page_bundle ALL DEPENDS ${CMAKE_BINARY_DIR}/playground.bundle.js)
# Both targets need the help file; with the help's own target first, only it writes the file
# (two targets naming one custom command's output may otherwise run it at once).
add_dependencies(korvane_page_bundle instruction_help)

# The drawing benchmark (bench/draw_bench.cpp) built for the page, which tests/web/bench.mjs
# runs for the redraw's figures beside a plain copy of the same pixels; built only when asked
# for (scripts/bench.sh browser), as it is no part of the page.
add_executable(draw_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/draw_bench.cpp)
target_link_libraries(draw_bench PRIVATE korvane_graphics PkgConfig::SDL)
target_link_options(draw_bench PRIVATE -sENVIRONMENT=web -sINITIAL_MEMORY=64MB
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 "--js-library=${CMAKE_SOURCE_DIR}/src/media/browser_pause.js")
set_target_properties(draw_bench PROPERTIES SUFFIX ".js")
