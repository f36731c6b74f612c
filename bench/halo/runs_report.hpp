// halo_bench's summary over several runs (--runs): per block, each case's
// median step from smallest to largest and how far it moved, and the
// verdicts every run agrees on, from the same analysis as each run's table.
#pragma once

#include <ostream>
#include <vector>

#include "measure.hpp"

namespace halobench {

// Per block, each case's median step over the runs, smallest to largest and
// how far it moved, and the verdicts every run agreed on.
void printReproducibility(std::ostream& out, const std::vector<std::vector<BlockResult>>& runs);

}  // namespace halobench
