// Preloaded into the ranks of an MPICH 4.0 job over UCX 1.13's TCP transport,
// this lets MPI_Finalize end. MPICH closes each endpoint with
// ucp_disconnect_nb and then progresses the worker until every close is done;
// over TCP a close can wait for ever on a peer that has already closed its own
// endpoint and sits in the process manager's barrier, where it makes no UCX
// progress. From five communicating ranks on, on loopback and across hosts,
// every job hangs so; with two ranks now and then.
//
// Here the close starts as MPICH asked (flush mode, so what was sent is still
// flushed while the worker lives), its request is handed back to UCX to free
// when it completes, and MPICH is told the close is done. The only cost is
// that a flush still pending when MPICH destroys the worker is dropped; by
// then every MPI operation has completed at both ends.
//
//   LD_PRELOAD=<path>/libucx_close_unblock.so mpiexec.mpich -n N program
#include <ucp/api/ucp.h>

extern "C" ucs_status_ptr_t ucp_disconnect_nb(ucp_ep_h ep) {
    ucs_status_ptr_t request = ucp_ep_close_nb(ep, UCP_EP_CLOSE_MODE_FLUSH);
    if (UCS_PTR_IS_PTR(request)) {
        ucp_request_free(request);
        return nullptr;  // UCS_OK: nothing left for the caller to wait for
    }
    return request;  // done at once, or an error status, as it came
}
