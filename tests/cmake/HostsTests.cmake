# Two test hosts of the project's own, in network namespaces joined by veth,
# the job started by the library's own launcher or by srun on a two-node
# Slurm cluster; needs root and is reported skipped, with the reason, without
# it. A job of ours that hangs across them is still a failure. MPICH's own
# hang in MPI_Finalize across hosts is reported skipped (two_hosts.sh).
function(add_two_hosts_test name launch)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS;RANK_ENV;EXPECT_REJECTED;EXPECT_SKIPPED;ENVIRONMENT;LABELS")
  set(command ${A6_TESTS_SOURCE_DIR}/hosts/two_hosts.sh --flavor ${A6_LAUNCHER_FLAVOR}
              --launcher ${MPIEXEC_EXECUTABLE} --app $<TARGET_FILE:a6_send_column>
              --expected ${EXPECTED} --outdir ${A6_RANK_OUTPUT}/${name}
              --launch ${launch} --finalize-marks $<TARGET_FILE:finalize_marks> ${arg_ARGS})
  if(TARGET ucx_close_unblock)
    list(APPEND command --unblock $<TARGET_FILE:ucx_close_unblock>)
  endif()
  if(A6_MPI_OVER_UCX)
    list(APPEND command --ucx-log)
  endif()
  foreach(assignment IN LISTS arg_RANK_ENV)
    list(APPEND command --rank-env ${assignment})
  endforeach()
  if(arg_EXPECT_REJECTED)
    set(command ${A6_TOOLS}/expect_rejected.sh 90 --skipped-if "needs root" ${arg_EXPECT_REJECTED} -- ${command})
  elseif(arg_EXPECT_SKIPPED)
    set(command ${A6_TOOLS}/expect_skip.sh ${arg_EXPECT_SKIPPED} -- ${command})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set(labels mpi hosts ${arg_LABELS})
  if(launch STREQUAL "srun")
    list(APPEND labels slurm)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK slurm)
  endif()
  set_tests_properties(${name} PROPERTIES
                       SKIP_RETURN_CODE 77 PROCESSORS 2 TIMEOUT 150 LABELS "${labels}"
                       ENVIRONMENT "${A6_SANITIZER_ENV};${arg_ENVIRONMENT}")
endfunction()

# The halo job across test hosts, one rank on each, joined by one bridge:
# 2 x 2 periodic, where the libraries' neighbourhood collectives are wrong,
# and 3 x 3, by the library's launcher and by srun on a Slurm cluster of as
# many nodes. Every case is judged against the table of known faults for
# ranks on hosts joined by TCP. Needs root; skipped, with the reason,
# without it. Not in the sanitizer builds, which check one grid on one host.
function(add_halo_hosts_test grid launch)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCHEME" "")
  string(REPLACE "x" "*" np ${grid})
  math(EXPR np "${np}")
  set(name hosts.halo.${grid})
  set(labels mpi hosts halo)
  if(launch STREQUAL "srun")
    string(APPEND name .srun)
    list(APPEND labels slurm)
  endif()
  set(options)
  if(arg_SCHEME)
    string(APPEND name .${arg_SCHEME})
    set(options -- --scheme ${arg_SCHEME})
  endif()
  # Periodic in every dimension.
  string(REGEX REPLACE "[0-9]+" "1" periodic ${grid})
  string(REPLACE "x" "," periodic ${periodic})
  set(command ${A6_JOB_TOOLS}/halo_hosts.sh --flavor ${A6_LAUNCHER_FLAVOR}
              --launcher ${MPIEXEC_EXECUTABLE} --app $<TARGET_FILE:a6_halo_exchange>
              --faults ${HALO_FAULTS} --grid ${grid} --periodic ${periodic}
              --outdir ${A6_RANK_OUTPUT}/${name}
              --marks $<TARGET_FILE:finalize_marks> --launch ${launch})
  if(TARGET ucx_close_unblock)
    list(APPEND command --unblock $<TARGET_FILE:ucx_close_unblock>)
  endif()
  list(APPEND command ${options})
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 PROCESSORS ${np} TIMEOUT 600
                       LABELS "${labels}")
  if(launch STREQUAL "srun")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK slurm)
  endif()
endfunction()
