# Which MPI library the programs are built against (A6_LIBRARY_FLAVOR) and
# which launcher FindMPI chose (A6_LAUNCHER_FLAVOR): openmpi, mpich, slurm
# (srun) or unknown. A launcher of the other library starts N unrelated
# one-process jobs that all exit 0, so configure says so when the two
# differ, and how to pair them.
# Needs find_package(MPI) run with MPI_DETERMINE_LIBRARY_VERSION set.
function(a6_flavor_of text out)
  if(text MATCHES "Open MPI|OpenRTE")
    set(${out} openmpi PARENT_SCOPE)
  elseif(text MATCHES "HYDRA|MPICH|MVAPICH|Intel\\(R\\) MPI")
    set(${out} mpich PARENT_SCOPE)
  elseif(text MATCHES "^slurm ")
    set(${out} slurm PARENT_SCOPE)
  else()
    set(${out} unknown PARENT_SCOPE)
  endif()
endfunction()

a6_flavor_of("${MPI_CXX_LIBRARY_VERSION_STRING}" A6_LIBRARY_FLAVOR)
# Which MPICH device, as the library names it ("MPICH Device: ch4:ucx"):
# the tests of UCX's transports, its log and its hang in MPI_Finalize are
# only for MPICH over UCX (A6_MPI_OVER_UCX), not for ch3 or ch4:ofi.
set(A6_MPICH_DEVICE "")
if(A6_LIBRARY_FLAVOR STREQUAL "mpich" AND
   MPI_CXX_LIBRARY_VERSION_STRING MATCHES "MPICH Device:[ \t]*([^ \t\n]+)")
  set(A6_MPICH_DEVICE ${CMAKE_MATCH_1})
endif()
if(A6_MPICH_DEVICE MATCHES "ucx")
  set(A6_MPI_OVER_UCX ON)
else()
  set(A6_MPI_OVER_UCX OFF)
endif()
set(A6_LAUNCHER_FLAVOR unknown)
if(MPIEXEC_EXECUTABLE)
  execute_process(COMMAND ${MPIEXEC_EXECUTABLE} --version
                  OUTPUT_VARIABLE _a6_launcher_version ERROR_VARIABLE _a6_launcher_version
                  TIMEOUT 20)
  string(STRIP "${_a6_launcher_version}" _a6_launcher_version)
  a6_flavor_of("${_a6_launcher_version}" A6_LAUNCHER_FLAVOR)
  # srun answers --version only where it finds a Slurm configuration.
  get_filename_component(_a6_launcher_name "${MPIEXEC_EXECUTABLE}" NAME)
  if(_a6_launcher_name STREQUAL "srun")
    set(A6_LAUNCHER_FLAVOR slurm)
  endif()
endif()
string(REGEX REPLACE "\n.*" "" _a6_library_line "${MPI_CXX_LIBRARY_VERSION_STRING}")
string(REGEX REPLACE "[ \t]+" " " _a6_library_line "${_a6_library_line}")
set(_a6_device "")
if(A6_MPICH_DEVICE)
  set(_a6_device ", ${A6_MPICH_DEVICE}")
endif()
message(STATUS "MPI library: ${_a6_library_line} (${A6_LIBRARY_FLAVOR}${_a6_device}); launcher: ${MPIEXEC_EXECUTABLE} (${A6_LAUNCHER_FLAVOR})")
if(A6_LAUNCHER_FLAVOR MATCHES "^(openmpi|mpich)$" AND A6_LIBRARY_FLAVOR MATCHES "^(openmpi|mpich)$"
   AND NOT A6_LAUNCHER_FLAVOR STREQUAL A6_LIBRARY_FLAVOR)
  message(WARNING
    "The programs are built against ${A6_LIBRARY_FLAVOR} (${MPI_CXX_COMPILER}) but the launcher "
    "${MPIEXEC_EXECUTABLE} is ${A6_LAUNCHER_FLAVOR}'s: it would start N unrelated one-process "
    "jobs. Give the launcher of the same MPI, e.g. -DMPIEXEC_EXECUTABLE=$(command -v "
    "mpiexec.${A6_LIBRARY_FLAVOR}) or the mpiexec beside your mpicxx.")
endif()
# In the cache too, for what runs a configured build (scripts/halo-check.sh --build).
set(A6_LAUNCHER_FLAVOR "${A6_LAUNCHER_FLAVOR}" CACHE INTERNAL "the launcher's kind: openmpi, mpich, slurm or unknown")
