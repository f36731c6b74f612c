# The functions that add the benchmarks' tests (../bench/CMakeLists.txt).
# Timing figures are never asserted: a job's checker (CHECK of add_mpi_test)
# holds its figures to its CSV and to a delay or count planted by a shim.

# column_bench: each method's messages carry tag 100 + its place in the
# method table, which the shims that slow or corrupt one method's traffic are
# given. The methods in the table's order, read from it (one entry a line,
# its name first).
file(STRINGS ${PROJECT_SOURCE_DIR}/bench/column/methods.cpp BENCH_METHODS REGEX "^    {\"[a-z-]+\", \"")
list(TRANSFORM BENCH_METHODS REPLACE "^    {\"([a-z-]+)\".*" "\\1")
if(NOT "vector" IN_LIST BENCH_METHODS)
  message(FATAL_ERROR "no methods read from bench/column/methods.cpp's table: ${BENCH_METHODS}")
endif()
function(bench_tag method out)
  list(FIND BENCH_METHODS ${method} index)
  math(EXPR tag "100 + ${index}")
  set(${out} ${tag} PARENT_SCOPE)
endfunction()

# A column_bench job writing a CSV, every datatype it makes counted
# (type_balance); CHECK runs check_figures.sh on the run's output as
# NAME.figures, CHECK_RANGES check_ranges.sh as NAME.ranges, each with the
# arguments given.
function(add_bench_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARGS;RANK_ENV;CHECK;CHECK_RANGES;STDOUT_HAS;WRAPPER")
  set(csv ${A6_RANK_OUTPUT}/${name}.csv)
  set(checks)
  foreach(check figures:CHECK ranges:CHECK_RANGES)
    string(REPLACE ":" ";" check ${check})
    list(GET check 0 what)
    list(GET check 1 keyword)
    if(arg_${keyword})
      list(APPEND checks CHECK ${what} ${A6_TESTS_SOURCE_DIR}/bench/check_${what}.sh
                  ${csv} ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${name} ${arg_${keyword}})
    endif()
  endforeach()
  add_mpi_test(NAME ${name} TARGET column_bench NP 2 ARGS ${arg_ARGS} --csv ${csv}
               RANK_ENV ${arg_RANK_ENV} PRELOAD $<TARGET_FILE:type_balance> WRAPPER ${arg_WRAPPER}
               STDOUT_HAS "0=^# MPI library: [^ ]" ${arg_STDOUT_HAS}
               TIMEOUT 180 LABELS bench ${checks})
endfunction()

# For the jobs judged by their errors alone: a block of one round trip per
# method, so that a loaded machine, where every round trip can wait for the
# scheduler's tick, finishes them well within their limits.
set(BRIEF --iterations 1 --warmup 0 --repetitions 1)

# One double of what a receive covers, of one method on one rank, is off by
# one: the first, the last, or one outside the column beyond the last, which
# only the check of the whole matrices after the shape can see (and so names
# no method).
function(bench_corrupt rank method place order message)
  bench_tag(${method} tag)
  add_mpi_test(NAME bench.corrupt.rank${rank}_${method}_${place} TARGET column_bench NP 2
               ARGS --orders ${order} ${BRIEF}
               RANK_ENV LD_PRELOAD=$<TARGET_FILE:corrupt_receive> A6_CORRUPT_RANK=${rank} A6_CORRUPT_TAG=${tag}
                        A6_CORRUPT_WHERE=${place}
               STATUS 3 STDOUT_HAS "0=^# MPI library: "
               STDERR_HAS "${rank}=column_bench: ${message}"
               TIMEOUT 180 LABELS bench fault)
endfunction()

# A bad command line, through the launcher: one line on standard error,
# status 2, nothing measured; the line whole, or its start after PREFIX (a
# message that goes on to list the methods).
function(bench_error name message)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PREFIX" "" "")
  set(line "column_bench: ${message}")
  if(NOT arg_PREFIX)
    string(APPEND line " (see --help)")
  endif()
  add_mpi_test(NAME bench.error.${name} TARGET column_bench NP 2 ARGS ${arg_UNPARSED_ARGUMENTS}
               STATUS 2 STDERR_HAS "0=${line}" LABELS bench)
endfunction()

# halo_bench on a 2 x 2 periodic grid, blocks small enough for a loaded
# machine, unless NP and QUICK (the grid, blocks and counts) say otherwise.
# Every figure it prints is checked against its CSV and the ratios against
# their repetitions (check_halo.sh, NAME.figures, given CHECK's arguments);
# PLOTS draws both plots of the run as scripts/halo-bench.sh does
# (check_plots.sh, NAME.plots), AGREED holds the agreement over runs of
# direct against by phases to each run's tally and to the CSV
# (check_halo_agreed.sh, NAME.agreed).
set(HALO_QUICK --grid 2x2 --blocks 6x6,24x12 --iterations 5 --warmup 1 --repetitions 3)
function(add_halo_bench_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PLOTS;AGREED" "NP" "ARGS;QUICK;RANK_ENV;CHECK;STDOUT_HAS;STDERR_HAS")
  set(csv ${A6_RANK_OUTPUT}/${name}.csv)
  set(json ${A6_RANK_OUTPUT}/${name}.json)
  set(stderr)
  if(arg_STDERR_HAS)
    set(stderr STDERR_HAS ${arg_STDERR_HAS})
  endif()
  if(NOT arg_NP)
    set(arg_NP 4)
  endif()
  if(NOT arg_QUICK)
    set(arg_QUICK ${HALO_QUICK})
  endif()
  set(checks CHECK figures ${A6_TESTS_SOURCE_DIR}/bench/check_halo.sh ${csv}
             ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${name} --json ${json} ${arg_CHECK})
  if(arg_PLOTS)
    list(APPEND checks CHECK plots ${A6_TESTS_SOURCE_DIR}/bench/check_plots.sh ${csv}
                ${A6_RANK_OUTPUT}/${name}.plots)
  endif()
  if(arg_AGREED)
    list(APPEND checks CHECK agreed ${A6_TESTS_SOURCE_DIR}/bench/check_halo_agreed.sh ${csv}
                ${A6_LAUNCHER_KIND} ${A6_RANK_OUTPUT}/${name})
  endif()
  math(EXPR last "${arg_NP} - 1")
  add_mpi_test(NAME ${name} TARGET halo_bench NP ${arg_NP} ARGS ${arg_QUICK} ${arg_ARGS} --csv ${csv} --json ${json}
               ${stderr}
               RANK_ENV OMPI_MCA_mpi_yield_when_idle=1 ${arg_RANK_ENV} PRELOAD $<TARGET_FILE:type_balance>
               STDOUT_HAS "0=^# MPI library: [^ ]" "0=^# rank ${last}: host [^ ]+, CPUs [0-9]" "0=^# done in "
                          ${arg_STDOUT_HAS}
               TIMEOUT 300 LABELS bench halo ${checks})
endfunction()

function(halo_bench_error name np message)
  add_mpi_test(NAME halo_bench.error.${name} TARGET halo_bench NP ${np} ARGS ${ARGN} STATUS 2
               STDERR_HAS "0=halo_bench: ${message}" LABELS bench halo)
endfunction()

# A run cut short by SIGINT (Ctrl-C) or SIGTERM on rank 0, once its first
# table is out, in a sweep that takes far longer: "interrupted", status 130
# or 143, and the CSV of a previous run left byte for byte as it was,
# nothing beside it (the CSV is written whole at the end). Both benchmarks.
# FIRST: the line of rank 0's output the signal waits for; few cases a
# block, so that the first table is out soon on a loaded machine too.
function(bench_cut name target signal status first)
  set(test ${name}.cut.${signal})
  set(csv ${A6_RANK_OUTPUT}/${test}.csv)
  add_mpi_test(NAME ${test} TARGET ${target} NP 2 ARGS ${ARGN} --csv ${csv} STATUS ${status}
               WRAPPER ${A6_TESTS_SOURCE_DIR}/bench/interrupt_rank0.sh "${first}" ${signal} --
               STDOUT_HAS "0=^# MPI library: " "0=${first}"
               STDERR_HAS "0=${target}: interrupted (SIG${signal}) while measuring "
               TIMEOUT 120 LABELS bench
               BEFORE ${A6_TESTS_SOURCE_DIR}/bench/check_kept.sh --before ${csv}
               CHECK kept ${A6_TESTS_SOURCE_DIR}/bench/check_kept.sh ${csv})
endfunction()
