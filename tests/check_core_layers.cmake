# Fails when a file under core/ includes a header of a folder above its own. The folders,
# lowest first; a folder may include its own headers and those of lower levels only, so
# folders of one level do not include each other. A new folder gets its place here.
set(levels
  # 0: paths, files, texts and the user interface, shared by everything
  "common"
  # 1: the formula engine and the formula database, each on common alone
  "formula;database"
  # 2: pipe and ditch hydraulics and the pipe catalogue, over the database
  "hydraulics"
  # 3: the user's formula file, its editing and sharing; the design checks of a pipe or
  #    ditch against GB 50014
  "userdata;checks"
  # 4: the calculation engine: inputs in, a result out, no window state
  "engine"
  # 5: the main window's presenter of the calculation, the start-up, its settings and formula
  #    actions, over all the above
  "calc"
  # 6: what is built on the calculation: the sizing tools, the sewer line, the pictures
  #    and help texts, the update, the design storms
  "sizing;network;views;update;storm"
  # 6b: printed pages and PDF files of what the program shows (the report, the books)
  "documents"
  # 6c: the longitudinal profile of a sewer path: its drawing, pictures and DXF
  "profile"
  # 7: the calculation books, of the main window and of the sewer line
  "book"
  # 8: tables of other programs (.xlsx, .csv) read into the sewer line, over the book's captions;
  #    exports of a designed line to other programs (EPA SWMM 5)
  "import;swmm")

set(level 0)
foreach(group ${levels})
  foreach(folder ${group})
    set(level_of_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB_RECURSE files RELATIVE ${CORE_DIR} ${CORE_DIR}/*.h ${CORE_DIR}/*.cpp)
set(bad "")
foreach(f ${files})
  string(REGEX MATCH "^[^/]+" from "${f}")
  if(f STREQUAL from)
    continue() # a file directly in core/ belongs to no layer
  endif()
  if(NOT DEFINED level_of_${from})
    list(APPEND bad "core/${f}: the folder ${from} has no place in tests/check_core_layers.cmake")
    continue()
  endif()
  file(STRINGS ${CORE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" to "${line}")
    if(to STREQUAL from)
      continue()
    endif()
    if(NOT DEFINED level_of_${to})
      list(APPEND bad "core/${f} includes ${to}/, which is no folder of core/ with a place in the order")
    elseif(NOT level_of_${to} LESS level_of_${from})
      list(APPEND bad "core/${f} (${from}) includes a header of ${to}, which is not below it")
    endif()
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "core/ includes against the order of its folders:\n${bad}")
endif()
message(STATUS "core/ includes follow the order of its folders")
