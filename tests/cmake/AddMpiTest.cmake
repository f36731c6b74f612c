# add_mpi_test(NAME name TARGET target NP n
#              [ARGS arg ...] [STDOUT rank=file ...] [STDOUT_HAS rank=regex ...]
#              [STDERR_HAS rank=text ...]
#              [STATUS zero|nonzero|any|N] [PREFLAGS flag ...] [RANK_ENV VAR=value ...]
#              [WRAPPER command ...] [MEMCHECK] [PRELOAD library ...] [FINALIZE_HANG_RULE]
#              [SRUN [SRUN_MPI plugin] | SBATCH script]
#              [EXPECT_REJECTED regex ... [REJECT_WITHIN seconds]
#               | EXPECT_SKIPPED regex [SKIP_TRIES k]]
#              [TIMEOUT seconds] [LABELS label ...]
#              [BEFORE command ...] [CHECK suffix command ... [CHECK suffix command ...]])
#
# Runs TARGET as an n-process job with the command line FindMPI documents,
#   ${MPIEXEC_EXECUTABLE} ${MPIEXEC_NUMPROC_FLAG} n <unplaced> ${MPIEXEC_PREFLAGS}
#       @per-rank@ PREFLAGS <rank environment> WRAPPER
#       $<TARGET_FILE:target> ${MPIEXEC_POSTFLAGS} ARGS
# where <unplaced> are the launcher's flags that leave every rank on the
# CPUs ctest runs on (A6_UNPLACED_FLAGS, below).
# and judges every rank by its own standard output (run_job.sh, which puts
# the launcher's per-rank output flags in place of @per-rank@): rank r must
# print exactly the file given for it (or lines matching each STDOUT_HAS
# regex), every other rank nothing at all.
# MEMCHECK runs every rank under valgrind and requires clean logs.
# PRELOAD adds libraries to the ranks' LD_PRELOAD, after any that RANK_ENV
# sets. FINALIZE_HANG_RULE, for MPICH jobs over UCX's TCP transport, preloads
# the shim that marks each rank's way through MPI_Finalize, last, and has the
# judge report the library's hang there as skipped, never passed
# (run_job.sh --finalize-marks).
# SRUN starts the job with Slurm's srun instead, on a one-node cluster the
# test starts and stops itself (tests/slurm/on_cluster.sh):
#   srun --mpi=<plugin> -n n --overcommit @per-rank@ PREFLAGS WRAPPER target ARGS
# with RANK_ENV handed to the ranks alone (--export=ALL,...). The plugin is the
# one this MPI needs (pmix for Open MPI, pmi2 for MPICH) unless SRUN_MPI names
# another. SBATCH submits a job script there instead and waits for it:
#   sbatch --wait --ntasks=n --output=<dir>/batch.out script @per-rank@ target ARGS
# ON_OWN_CPUS runs the job under taskset on two of the CPUs the test may use,
# then on the second of them alone, and requires every rank to have run on
# those CPUs only, as each says entering MPI_Finalize (tests/tools/on_own_cpus.sh,
# the marking shim preloaded).
# EXPECT_REJECTED turns the test around, for jobs broken on purpose: it passes
# only if the judge rejects the job, within REJECT_WITHIN seconds (default
# TIMEOUT + 30), with a report matching every regex. A REJECT_WITHIN below
# TIMEOUT requires the broken job to end by itself, before its time limit.
# EXPECT_SKIPPED passes only if the judge reports the job skipped for a
# reason matching the regex (a library's known hang shown on purpose), in
# one of SKIP_TRIES runs (default 1) while the others pass.
# CHECK adds a test NAME.suffix that runs the command (a checker of what the
# job left in its rank output, its CSV or its report) once the job has run,
# as a fixture: it needs NAME, and the two carry the same LABELS (without
# mpi). Each CHECK names one checker; its arguments end at the next keyword.
# BEFORE adds a test NAME.before that runs the command ahead of the job (to
# leave a previous report or CSV for the job to keep), which the job needs.

# Which launcher FindMPI chose (A6_LAUNCHER_FLAVOR, cmake/MpiFlavor.cmake,
# and its kind, A6_LAUNCHER_KIND, below) decides how per-rank output and
# rank environment are asked for; the
# suite drives Open MPI's and MPICH's mpiexec (and srun on Slurm clusters it
# starts itself), and tests/CMakeLists.txt skips the MPI tests, saying why,
# for any other launcher.

# The suite's own wrappers (expect_*.sh, on_own_cpus.sh), and the judge of
# a job's output it shares with the scripts (run_job.sh, in tools/).
set(A6_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../tools)
set(A6_JOB_TOOLS ${PROJECT_SOURCE_DIR}/tools)

# Open MPI refuses root without these; MPICH's launcher ignores them.
set(A6_LAUNCHER_ENV
    OMPI_ALLOW_RUN_AS_ROOT=1
    OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1)

# What the launcher is (scripts/lib/place.sh's launcher_kind, from its
# --version text): openmpi (ORTE's mpiexec), prrte (Open MPI 5's), mpich or
# slurm. It decides the flags for each rank's output (tools/per_rank.sh,
# the A6_LAUNCHER_KIND every judge of a job's output is given) and those
# below. Without a launcher, the family FindMPI's chose stands.
set(A6_PLACE_SH ${CMAKE_CURRENT_LIST_DIR}/../../scripts/lib/place.sh)
set(A6_LAUNCHER_KIND ${A6_LAUNCHER_FLAVOR})
if(MPIEXEC_EXECUTABLE)
  execute_process(COMMAND bash -c "source \"$1\" && launcher_kind \"$2\""
                          kind ${A6_PLACE_SH} ${MPIEXEC_EXECUTABLE}
                  OUTPUT_VARIABLE _a6_kind OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_a6_kind MATCHES "^(openmpi|prrte|mpich|slurm)$")
    set(A6_LAUNCHER_KIND ${_a6_kind})
  endif()
endif()
message(STATUS "The launcher's kind, for per-rank output and flags: ${A6_LAUNCHER_KIND}")

# Whatever CPUs ctest was given (taskset, a cgroup), the ranks of a job stay
# on them, as many as the test asks for: the launcher's flags for that are
# scripts/lib/place.sh's, the same the scripts give it (Open MPI's mpiexec
# binds by itself to the machine's first cores, and refuses more ranks than
# cores; the flags say not to).
execute_process(COMMAND bash -c "source \"$1\" && unplaced_flags \"$2\""
                        unplaced ${A6_PLACE_SH} ${A6_LAUNCHER_KIND}
                OUTPUT_VARIABLE A6_UNPLACED_FLAGS RESULT_VARIABLE _a6_unplaced_status)
if(NOT _a6_unplaced_status EQUAL 0)
  message(FATAL_ERROR "scripts/lib/place.sh knows no unplaced flags for the launcher kind ${A6_LAUNCHER_KIND}")
endif()
string(STRIP "${A6_UNPLACED_FLAGS}" A6_UNPLACED_FLAGS)
string(REPLACE "\n" ";" A6_UNPLACED_FLAGS "${A6_UNPLACED_FLAGS}")

# When a rank ends with a non-zero status, Open MPI 4's daemon (ORTE) tears
# the job down and waits odls_base_sigkill_timeout (1 s) between SIGTERM and
# SIGKILL, even when every rank has already exited: one to two seconds on
# each of the suite's jobs that end with an error status, a third of its
# time on two cores. No rank of a job add_mpi_test starts handles SIGTERM,
# so none is cut short by the KILL coming at once. (PRRTE, Open MPI 5's,
# has no such wait and no such variable.)
set(A6_TEARDOWN_ENV OMPI_MCA_odls_base_sigkill_timeout=0)

find_program(A6_VALGRIND valgrind)
set(A6_MEMCHECK_FLAGS --num-callers=40 --leak-check=full
    --suppressions=${CMAKE_CURRENT_LIST_DIR}/../valgrind/mpi.supp)

function(a6_rank_env_flags out)
  set(flags)
  foreach(assignment IN LISTS ARGN)
    if(A6_LAUNCHER_FLAVOR STREQUAL "openmpi")
      list(APPEND flags -x ${assignment})
    else()
      string(FIND "${assignment}" "=" eq)
      string(SUBSTRING "${assignment}" 0 ${eq} var)
      math(EXPR value_start "${eq} + 1")
      string(SUBSTRING "${assignment}" ${value_start} -1 value)
      list(APPEND flags -genv ${var} ${value})
    endif()
  endforeach()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

find_program(A6_SRUN srun)
if(NOT A6_SRUN)
  set(A6_SRUN srun)  # on_cluster.sh reports the tests skipped
endif()
if(A6_LIBRARY_FLAVOR STREQUAL "openmpi")
  set(A6_SRUN_MPI pmix)
else()
  set(A6_SRUN_MPI pmi2)
endif()
set(A6_SLURM_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../slurm)

set(A6_MPI_TEST_OPTIONS MEMCHECK SRUN FINALIZE_HANG_RULE ON_OWN_CPUS)
set(A6_MPI_TEST_ONE_VALUE NAME TARGET NP STATUS TIMEOUT REJECT_WITHIN SRUN_MPI SBATCH EXPECT_SKIPPED
    SKIP_TRIES)
set(A6_MPI_TEST_MULTI_VALUE ARGS STDOUT STDOUT_HAS STDERR_HAS PREFLAGS RANK_ENV WRAPPER LABELS
    EXPECT_REJECTED PRELOAD BEFORE CHECK)

# The CHECK groups of add_mpi_test's arguments, each "suffix command ...",
# as variables <out>_1, <out>_2, ... and their count in <out>_count.
# cmake_parse_arguments would run repeated groups together.
function(a6_split_checks out)
  set(keywords ${A6_MPI_TEST_OPTIONS} ${A6_MPI_TEST_ONE_VALUE} ${A6_MPI_TEST_MULTI_VALUE})
  set(count 0)
  set(inside OFF)
  foreach(item IN LISTS ARGN)
    if(item STREQUAL "CHECK")
      math(EXPR count "${count} + 1")
      set(group_${count})
      set(inside ON)
    elseif(item IN_LIST keywords)
      set(inside OFF)
    elseif(inside)
      list(APPEND group_${count} "${item}")
    endif()
  endforeach()
  if(count GREATER 0)
    foreach(i RANGE 1 ${count})
      set(${out}_${i} ${group_${i}} PARENT_SCOPE)
    endforeach()
  endif()
  set(${out}_count ${count} PARENT_SCOPE)
endfunction()

function(add_mpi_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "${A6_MPI_TEST_OPTIONS}" "${A6_MPI_TEST_ONE_VALUE}"
                        "${A6_MPI_TEST_MULTI_VALUE}")
  if(NOT arg_STATUS)
    set(arg_STATUS zero)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()

  a6_split_checks(checks ${ARGN})
  set(outdir ${A6_RANK_OUTPUT}/${arg_NAME})
  set(marks)
  set(preloads ${arg_PRELOAD})
  if(arg_FINALIZE_HANG_RULE OR arg_ON_OWN_CPUS)
    list(APPEND preloads $<TARGET_FILE:finalize_marks>)
    list(APPEND arg_RANK_ENV A6_MARK_DIR=${outdir})
  endif()
  if(arg_FINALIZE_HANG_RULE)
    set(marks --finalize-marks ${outdir})
  endif()
  if(preloads)
    set(kept)
    foreach(assignment IN LISTS arg_RANK_ENV)
      if(assignment MATCHES "^LD_PRELOAD=(.*)$")
        list(PREPEND preloads "${CMAKE_MATCH_1}")
      else()
        list(APPEND kept ${assignment})
      endif()
    endforeach()
    list(JOIN preloads ":" preload)
    set(arg_RANK_ENV ${kept} LD_PRELOAD=${preload})
  endif()
  a6_rank_env_flags(rank_env ${arg_RANK_ENV})

  set(kind ${A6_LAUNCHER_KIND})
  if(arg_SRUN OR arg_SBATCH)
    set(kind slurm)
  endif()
  set(judge --flavor ${kind} --np ${arg_NP} --outdir ${outdir}
            --status ${arg_STATUS} --timeout ${arg_TIMEOUT} ${marks})
  foreach(item IN LISTS arg_STDOUT)
    list(APPEND judge --stdout ${item})
  endforeach()
  foreach(item IN LISTS arg_STDOUT_HAS)
    list(APPEND judge --stdout-has ${item})
  endforeach()
  foreach(item IN LISTS arg_STDERR_HAS)
    list(APPEND judge --stderr-has ${item})
  endforeach()
  set(wrapper ${arg_WRAPPER})
  if(arg_MEMCHECK)
    list(APPEND judge --memcheck)
    list(APPEND wrapper ${A6_VALGRIND} ${A6_MEMCHECK_FLAGS} --log-file=${outdir}/valgrind.%p.log)
  endif()

  math(EXPR bound "${arg_TIMEOUT} + 30")
  if(arg_SRUN)
    if(NOT arg_SRUN_MPI)
      set(arg_SRUN_MPI ${A6_SRUN_MPI})
    endif()
    set(export)
    if(arg_RANK_ENV)
      string(REPLACE ";" "," export "--export=ALL,${arg_RANK_ENV}")
    endif()
    set(command ${A6_JOB_TOOLS}/run_job.sh ${judge} --
                ${A6_SRUN} --mpi=${arg_SRUN_MPI} -n ${arg_NP} --overcommit ${export}
                @per-rank@ ${arg_PREFLAGS} ${wrapper} $<TARGET_FILE:${arg_TARGET}> ${arg_ARGS})
  elseif(arg_SBATCH)
    set(command ${A6_JOB_TOOLS}/run_job.sh ${judge} --
                sbatch --wait --ntasks=${arg_NP} --output=${outdir}/batch.out ${arg_PREFLAGS}
                ${arg_SBATCH} @per-rank@ $<TARGET_FILE:${arg_TARGET}> ${arg_ARGS})
  else()
    set(command ${A6_JOB_TOOLS}/run_job.sh ${judge} --
                ${MPIEXEC_EXECUTABLE} ${MPIEXEC_NUMPROC_FLAG} ${arg_NP} ${A6_UNPLACED_FLAGS} ${MPIEXEC_PREFLAGS}
                @per-rank@ ${arg_PREFLAGS} ${rank_env} ${wrapper}
                $<TARGET_FILE:${arg_TARGET}> ${MPIEXEC_POSTFLAGS} ${arg_ARGS})
  endif()
  if(arg_ON_OWN_CPUS)
    set(command ${A6_TOOLS}/on_own_cpus.sh --np ${arg_NP} --marks ${outdir} -- ${command})
    math(EXPR bound "${bound} * 2")
  endif()
  if(DEFINED arg_EXPECT_REJECTED)
    if(NOT arg_REJECT_WITHIN)
      set(arg_REJECT_WITHIN ${bound})
    endif()
    set(command ${A6_TOOLS}/expect_rejected.sh ${arg_REJECT_WITHIN} ${arg_EXPECT_REJECTED} -- ${command})
  elseif(DEFINED arg_EXPECT_SKIPPED)
    if(NOT arg_SKIP_TRIES)
      set(arg_SKIP_TRIES 1)
    endif()
    set(command ${A6_TOOLS}/expect_skip.sh --tries ${arg_SKIP_TRIES} ${arg_EXPECT_SKIPPED} -- ${command})
    math(EXPR bound "${bound} * ${arg_SKIP_TRIES}")
  endif()
  set(labels mpi ${arg_LABELS})
  if(arg_SRUN OR arg_SBATCH)
    set(command ${A6_SLURM_TOOLS}/on_cluster.sh -- ${command})
    list(APPEND labels slurm)
  endif()

  add_test(NAME ${arg_NAME} COMMAND ${command})
  math(EXPR ctest_timeout "${bound} + 30")
  set_tests_properties(${arg_NAME} PROPERTIES
                       PROCESSORS ${arg_NP}
                       TIMEOUT ${ctest_timeout}
                       SKIP_RETURN_CODE 77
                       LABELS "${labels}"
                       ENVIRONMENT "${A6_LAUNCHER_ENV};${A6_TEARDOWN_ENV};${A6_SANITIZER_ENV}")
  if(arg_SRUN OR arg_SBATCH)
    # One cluster at a time: they would share ports and job ids.
    set_tests_properties(${arg_NAME} PROPERTIES RESOURCE_LOCK slurm)
  endif()

  if(arg_BEFORE)
    add_test(NAME ${arg_NAME}.before COMMAND ${arg_BEFORE})
    set_tests_properties(${arg_NAME}.before PROPERTIES FIXTURES_SETUP ${arg_NAME}.before
                         LABELS "${arg_LABELS}")
    set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_REQUIRED ${arg_NAME}.before)
  endif()
  if(checks_count GREATER 0)
    set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_SETUP ${arg_NAME})
    foreach(i RANGE 1 ${checks_count})
      list(POP_FRONT checks_${i} suffix)
      a6_add_check(${arg_NAME} ${suffix} "${arg_LABELS}" ${checks_${i}})
    endforeach()
  endif()
endfunction()

# A checker of what the test <job> left, run as <job>.<suffix> once <job>
# has run (a fixture: <job> must set FIXTURES_SETUP <job>, as add_mpi_test's
# CHECK does).
function(a6_add_check job suffix labels)
  add_test(NAME ${job}.${suffix} COMMAND ${ARGN})
  set_tests_properties(${job}.${suffix} PROPERTIES FIXTURES_REQUIRED ${job} LABELS "${labels}")
endfunction()
