# Which persistent neighbourhood collectives the found MPI declares, read
# from its headers, not from its MPI_VERSION: MPI-4's
# MPI_Neighbor_alltoallw_init and _alltoallv_init (MPICH 4; Open MPI 5
# declares them while it still says MPI_VERSION 3), else Open MPI 4's
# extension, MPIX_ from mpi-ext.h, else none. The target a6_neighbor_init
# carries the answer to what includes common/neighbor_init.hpp:
# A6_HAVE_MPI_NEIGHBOR_INIT or A6_HAVE_MPIX_NEIGHBOR_INIT defined, or
# neither; A6_NEIGHBOR_INIT_PREFIX is MPI_, MPIX_ or empty.
# Needs find_package(MPI) run first.
include(CheckCXXSymbolExists)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_LIBRARIES MPI::MPI_CXX)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_symbol_exists(MPI_Neighbor_alltoallw_init mpi.h A6_MPI_NEIGHBOR_ALLTOALLW_INIT)
check_cxx_symbol_exists(MPI_Neighbor_alltoallv_init mpi.h A6_MPI_NEIGHBOR_ALLTOALLV_INIT)
set(A6_NEIGHBOR_INIT_PREFIX "")
if(A6_MPI_NEIGHBOR_ALLTOALLW_INIT AND A6_MPI_NEIGHBOR_ALLTOALLV_INIT)
  set(A6_NEIGHBOR_INIT_PREFIX MPI_)
else()
  check_cxx_symbol_exists(MPIX_Neighbor_alltoallw_init "mpi.h;mpi-ext.h" A6_MPIX_NEIGHBOR_ALLTOALLW_INIT)
  check_cxx_symbol_exists(MPIX_Neighbor_alltoallv_init "mpi.h;mpi-ext.h" A6_MPIX_NEIGHBOR_ALLTOALLV_INIT)
  if(A6_MPIX_NEIGHBOR_ALLTOALLW_INIT AND A6_MPIX_NEIGHBOR_ALLTOALLV_INIT)
    set(A6_NEIGHBOR_INIT_PREFIX MPIX_)
  endif()
endif()
cmake_pop_check_state()

add_library(a6_neighbor_init INTERFACE)
target_include_directories(a6_neighbor_init INTERFACE ${PROJECT_SOURCE_DIR})
if(A6_NEIGHBOR_INIT_PREFIX STREQUAL "MPI_")
  target_compile_definitions(a6_neighbor_init INTERFACE A6_HAVE_MPI_NEIGHBOR_INIT)
  message(STATUS "Persistent neighbourhood collectives: MPI_Neighbor_alltoallw_init, _alltoallv_init")
elseif(A6_NEIGHBOR_INIT_PREFIX STREQUAL "MPIX_")
  target_compile_definitions(a6_neighbor_init INTERFACE A6_HAVE_MPIX_NEIGHBOR_INIT)
  message(STATUS "Persistent neighbourhood collectives: MPIX_Neighbor_alltoallw_init, _alltoallv_init (mpi-ext.h)")
else()
  message(STATUS "Persistent neighbourhood collectives: none in this MPI (the modes neighbor-init, "
                 "neighbor-v-init, graph-init and graph-v-init say \"not in this library\")")
endif()
