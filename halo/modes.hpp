// The ways to exchange the halos, one entry each: how the two phases of one
// exchange move what a Plan describes. An entry makes an Exchange for one
// case (setting up what it keeps across iterations, persistent requests or
// a window) and the Exchange runs one whole exchange per call. Adding a mode
// is adding an entry to kModes.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <memory>
#include <string>

#include "columns.hpp"

namespace halo {

// What a mode works with: the Cartesian communicator, the neighbours as the
// library's MPI_Cart_shift gives them (MPI_PROC_NULL at an edge), the plan
// and the block.
struct Context {
    MPI_Comm cart;
    int neighbours[kDirections];
    Plan& plan;
    HPC::Matrix& block;
};

class Exchange {
public:
    virtual ~Exchange() = default;
    virtual void run() = 0;
};

struct Mode {
    const char* name;
    const char* text;
    // Why this library cannot run the mode, or nullptr.
    const char* missing;
    bool oneSided;  // puts the described regions straight into a window
    // The exchange of one case; on failure nullptr, with the library's words in why.
    std::unique_ptr<Exchange> (*make)(Context&, std::string& why);
};

extern const Mode kModes[];
extern const std::size_t kModeCount;

const Mode* findMode(const char* name);

// Whether a mode can move a column description, and if not, why.
const char* leftOut(const Mode& mode, const Column& column);

}  // namespace halo
