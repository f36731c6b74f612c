# The functions that add a6_halo_exchange's tests (../halo/CMakeLists.txt).
# Each job preloads or plants what its checks need and judges every rank's
# output (add_mpi_test); the checkers run on what it left, as fixtures.

# a6_halo_exchange on one grid: every case of every mode and column
# description judged against the table of known library faults (HALO_FAULTS,
# halo/known_faults.txt), which must fail exactly where it says (NAME.cases),
# and its JSON report against what the run printed (NAME.report). The test
# is halo.<grid>.p<periodic>.g<ghost>[.<block>][.<scheme>].
function(add_halo_test grid periodic ghost)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "BLOCK;SCHEME" "")
  string(REPLACE "x" "*" np ${grid})
  math(EXPR np "${np}")
  string(REPLACE "," "" p ${periodic})
  set(name halo.${grid}.p${p}.g${ghost})
  set(args --grid ${grid} --periodic ${periodic} --ghost ${ghost} ${HALO_EXCEPT})
  if(arg_BLOCK)
    list(APPEND args --block ${arg_BLOCK})
    string(APPEND name .${arg_BLOCK})
  endif()
  set(by "")
  if(arg_SCHEME)
    list(APPEND args --scheme ${arg_SCHEME})
    string(APPEND name .${arg_SCHEME})
    set(by " by the ${arg_SCHEME} scheme")
  endif()
  # Ranks that spin while they wait share two cores with fifteen others.
  set(report ${A6_RANK_OUTPUT}/${name}.json)
  add_mpi_test(NAME ${name} TARGET a6_halo_exchange NP ${np} ARGS ${args} --report ${report} STATUS any
               RANK_ENV OMPI_MCA_mpi_yield_when_idle=1
               PRELOAD $<TARGET_FILE:type_balance> $<TARGET_FILE:request_balance>
               STDOUT_HAS "0=^# MPI library: " "0=^Failed tests: " "0=^# summary, mode x description: "
                          "0=^# verdict: (wrong on this library: |could not run on this library: |every case run was exact on this library, grid ${grid} periodic ${periodic}${by}$)"
               TIMEOUT 300 LABELS halo table
               CHECK cases ${A6_JOB_TOOLS}/expect_faults.sh ${HALO_FAULTS}
                     ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${name} ${grid} ${periodic}
               # The JSON report says what the run printed, table and verdict included.
               CHECK report ${A6_TESTS_SOURCE_DIR}/halo/check_report.sh ${report}
                     ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${name})
endfunction()

# The halo grid table (halo/grids.txt): one add_halo_test per line,
#   grid  periodic  ghost  block  scheme  builds
# with - for the default block (5x7 in 2-D, 4x5x6 in 3-D) or scheme
# (phases), and builds one of: all, plain (not the sanitizer builds, which
# run one grid of each kind), large (only with A6_LARGE_GRIDS). Lines from
# # on are comments.
function(add_halo_grid_table file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} rows REGEX "^[ \t]*[^# \t]")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(STRIP "${row}" row)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(LENGTH fields count)
    if(NOT count EQUAL 6)
      message(FATAL_ERROR "${file}: '${row}' is not grid periodic ghost block scheme builds")
    endif()
    list(GET fields 0 grid)
    list(GET fields 1 periodic)
    list(GET fields 2 ghost)
    list(GET fields 3 block)
    list(GET fields 4 scheme)
    list(GET fields 5 builds)
    if(builds STREQUAL "plain")
      if(A6_SANITIZE)
        continue()
      endif()
    elseif(builds STREQUAL "large")
      if(NOT A6_LARGE_GRIDS)
        continue()
      endif()
    elseif(NOT builds STREQUAL "all")
      message(FATAL_ERROR "${file}: '${row}': builds is all, plain or large, not ${builds}")
    endif()
    set(options)
    if(NOT block STREQUAL "-")
      list(APPEND options BLOCK ${block})
    endif()
    if(NOT scheme STREQUAL "-")
      list(APPEND options SCHEME ${scheme})
    endif()
    add_halo_test(${grid} ${periodic} ${ghost} ${options})
  endforeach()
endfunction()

# Each rule emulated by a shim that does the neighbourhood collectives
# itself, on the Cartesian communicator and on the graph
# (shims/emulate_rule.cpp): the cases must name the rule and fail on exactly
# the grids where it is wrong for their topology, judged by a table of the
# rule's lines (list order is the graph's own rule, the pairs swapped the
# Cartesian one).
function(halo_emulated rule grid periodic)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "SCHEME" "")
  string(REPLACE "x" ";" dims ${grid})
  list(GET dims 0 P)
  list(GET dims 1 Q)
  math(EXPR np "${P} * ${Q}")
  string(REPLACE "," "" p ${periodic})
  set(name halo.emulated.${rule}.${grid}.p${p})
  set(args --grid ${grid} --periodic ${periodic})
  if(arg_SCHEME)
    list(APPEND args --scheme ${arg_SCHEME})
    string(APPEND name .${arg_SCHEME})
  endif()
  set(table ${A6_TESTS_BINARY_DIR}/scratch/${name}.faults)
  set(lines "")
  if(NOT rule STREQUAL "swapped")
    string(APPEND lines "any any neighbor,ineighbor cart rule:${rule} wrong-halo emulated by tests/shims/emulate_rule.cpp\n")
  endif()
  if(NOT rule STREQUAL "list-order")
    string(APPEND lines "any any graph,igraph graph rule:${rule} wrong-halo emulated by tests/shims/emulate_rule.cpp\n")
  endif()
  # A library's own fault of the graph it misnames (the table's topo-test
  # lines): there the graph cases could not run, and their runs on the
  # graph made without topology are judged by the rule's lines.
  file(STRINGS ${HALO_FAULTS} misnamed REGEX "^[^#].* topo-test:")
  foreach(line IN LISTS misnamed)
    string(APPEND lines "${line}\n")
  endforeach()
  file(WRITE ${table} "${lines}")
  add_mpi_test(NAME ${name} TARGET a6_halo_exchange NP ${np}
               ARGS ${args} --modes sendrecv,neighbor,ineighbor,graph,igraph STATUS any
               RANK_ENV ${emulate_rule} A6_EMULATE_RULE=${rule}
               STDOUT_HAS "0=^# verdict: " "0=^Failed tests: " TIMEOUT 300 LABELS halo fault
               CHECK cases ${A6_JOB_TOOLS}/expect_faults.sh ${table}
                     ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${name} ${grid} ${periodic})
endfunction()

# Faults a user could plant in a halo exchange, each caught with its case and
# first wrong cell: on a periodic grid with blocks of 5 x 7 (so rows of 9
# doubles with their ghost columns), through the sendrecv mode, unless
# PERIODIC, MODE, RANK (the rank that reports the first wrong cell),
# ITERATION or SCHEME say otherwise; RULE is what the diagnosis must say of
# the blocks, VERDICT what the verdict says of a wrong rule they fit; FAULT
# the shim's name for it, when the test's differs; ENV more of the ranks'
# environment, PRELOAD shims to preload after it. The JSON report must name
# the wrong case (NAME.report).
# Swapped neighbours show only where they differ: three ranks in a row.
function(halo_fault fault grid types cell)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "PERIODIC;MODE;RANK;ITERATION;RULE;SCHEME;FAULT;VERDICT" "ENV;PRELOAD")
  set(default_FAULT ${fault})
  foreach(field PERIODIC MODE RANK ITERATION RULE FAULT)
    set(default_PERIODIC 1,1)
    set(default_MODE sendrecv)
    set(default_RANK 0)
    set(default_ITERATION 0)
    set(default_RULE "as the standard says")
    if(NOT DEFINED arg_${field})
      set(arg_${field} ${default_${field}})
    endif()
  endforeach()
  string(REPLACE "x" "*" np ${grid})
  math(EXPR np "${np}")
  set(case "${arg_MODE} ${types}")
  set(report ${A6_RANK_OUTPUT}/halo.fault.${fault}.json)
  set(preload "")
  if(arg_PRELOAD)
    set(preload PRELOAD ${arg_PRELOAD})
  endif()
  set(scheme "")
  set(by "")
  if(arg_SCHEME)
    set(scheme --scheme ${arg_SCHEME})
    set(by " by the ${arg_SCHEME} scheme")
  endif()
  # Where the library reads a graph made from the Cartesian communicator as
  # Cartesian (MPI_Topo_test says so), a graph mode's case cannot run on it
  # and runs again on the same graph made without topology: there, on the
  # line after the case, the fault must show with the same cell and rule.
  set(beside "# ${case}, on the same graph made from a communicator without topology: ")
  set(misnamed "could not run on this library: ${arg_MODE} with ${types} \\(the graph made from the Cartesian communicator: MPI_Topo_test says MPI_CART\\). the same graph made from a communicator without topology: MPI_Topo_test says MPI_DIST_GRAPH, and there 1 wrong \\(the line after each case\\)")
  add_mpi_test(NAME halo.fault.${fault} TARGET a6_halo_exchange NP ${np}
               ARGS --grid ${grid} --periodic ${arg_PERIODIC} ${scheme} --modes ${arg_MODE} --types ${types} --report ${report} STATUS 1
               RANK_ENV LD_PRELOAD=$<TARGET_FILE:halo_faults> A6_HALO_FAULT=${arg_FAULT} A6_ROW_WIDTH=9 ${arg_ENV}
               ${preload}
               STDOUT_HAS "0=^(Error in test: expected value \"${case}: exact\", but actual value was \"${case}: |${beside})iteration ${arg_ITERATION}: rank ${arg_RANK}, ${cell}"
                          "0=^(Error in test: |${beside}).*. blocks placed ${arg_RULE}"
                          "0=^Failed tests: 1$"
                          "0=^# verdict: (wrong on this library: ${arg_MODE} with ${types}${arg_VERDICT}|${misnamed}). grid ${grid} periodic ${arg_PERIODIC}${by}. see docs/library-faults.md$"
               LABELS halo fault
               CHECK report ${A6_TESTS_SOURCE_DIR}/halo/check_report.sh ${report}
                     ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/halo.fault.${fault} --wrong ${arg_MODE} ${types})
endfunction()

# What each message and each neighbourhood call moves, held to the scheme
# by a shim (shims/halo_traffic.cpp) that works it out from the block
# alone: every tag its direction's, to that direction's neighbour, with
# that direction's region; every call of a phase that phase's regions, no
# more (the data alone cannot tell: a later phase rewrites every ghost, and
# tags shared by two directions still match in order). Every mode, one
# description of each kind; 3-D wrapping in every dimension by both
# schemes, 2-D with edges without a neighbour.
function(halo_traffic grid periodic block ghost scheme)
  string(REPLACE "x" "*" np ${grid})
  math(EXPR np "${np}")
  string(REPLACE "," "" p ${periodic})
  add_mpi_test(NAME halo.traffic.${grid}.p${p}.${scheme} TARGET a6_halo_exchange NP ${np}
               ARGS --grid ${grid} --periodic ${periodic} --block ${block} --ghost ${ghost}
                    --scheme ${scheme} --types vector,subarray,pack,manual ${HALO_EXCEPT} STATUS any
               RANK_ENV OMPI_MCA_mpi_yield_when_idle=1 ${halo_traffic} A6_TRAFFIC_BLOCK=${block} A6_TRAFFIC_GHOST=${ghost}
                        A6_TRAFFIC_SCHEME=${scheme}
               STDOUT_HAS "0=^Failed tests: " LABELS halo)
endfunction()

# A run cut short in its last case, ineighbor vector (tests/shims/cut_short.cpp):
# the library ending the job from another rank (MPI_Abort on rank 1), a
# crash of rank 0, Ctrl-C and SIGTERM, which the launcher or the batch
# system hands to every rank (status 130 and 143, "interrupted"), and a
# call that never returns on rank 1, which the bound on a case ends
# (status 1, "hung").
# Each must leave the previous report as it was, the cases before in
# REPORT.part with the case under way, and rank 0's last case line naming it
# (tests/halo/check_cut_short.sh).
function(halo_cut name how rank status)
  set(test halo.cut.${name})
  set(report ${A6_RANK_OUTPUT}/${test}.json)
  # The planted crash is the test's, not a finding of the sanitizer: the
  # rank dies of it as in a plain build.
  set(crash_env)
  if(A6_SANITIZE AND how STREQUAL "segv")
    set(crash_env ${A6_SANITIZER_ENV})
    list(FILTER crash_env INCLUDE REGEX "^ASAN_OPTIONS=")
    set(crash_env "${crash_env}:handle_segv=0")
  endif()
  # Open MPI's launcher kills the other ranks as soon as one exits non-zero:
  # rank 0 goes first (MPICH's reports the status of those it kills, so its
  # ranks end together).
  set(lag)
  if(rank STREQUAL "all" AND A6_LAUNCHER_FLAVOR STREQUAL "openmpi")
    set(lag A6_CUT_LAG_MS=200)
  endif()
  set(bound)
  if(how STREQUAL "hang")
    set(bound --hang-after 5)
  endif()
  add_mpi_test(NAME ${test} TARGET a6_halo_exchange NP 2
               ARGS --grid 1x2 --modes sendrecv,put-fence,neighbor,ineighbor --types vector,pack --report ${report} ${bound}
               STATUS ${status}
               RANK_ENV LD_PRELOAD=$<TARGET_FILE:cut_short> A6_CUT_NB=${how} A6_CUT_RANK=${rank} ${crash_env} ${lag}
               STDOUT_HAS "0=^# case 6 of 7: ineighbor vector$" ${ARGN}
               LABELS halo fault
               BEFORE ${A6_TESTS_SOURCE_DIR}/halo/check_cut_short.sh --before ${report}
               CHECK kept ${A6_TESTS_SOURCE_DIR}/halo/check_cut_short.sh ${report}
                     ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${test} "ineighbor vector")
endfunction()

# A bad command line: one line on standard error, status 2, nothing run;
# the line whole, or its start after PREFIX (a message that goes on to list
# a table's names).
function(halo_error name np message)
  cmake_parse_arguments(PARSE_ARGV 3 arg "PREFIX" "" "")
  set(line "a6_halo_exchange: ${message}")
  if(NOT arg_PREFIX)
    string(APPEND line " (see --help)")
  endif()
  add_mpi_test(NAME halo.error.${name} TARGET a6_halo_exchange NP ${np} ARGS ${arg_UNPARSED_ARGUMENTS}
               STATUS 2 STDERR_HAS "0=${line}" LABELS halo)
endfunction()
