// The exchanges of each family of modes (modes.hpp), one file each, made by
// the table from a mode's attributes: point_to_point.cpp, neighbourhood.cpp,
// one_sided.cpp; and the staging copies every family makes around its
// messages (staging.cpp), alone in copy-only.
#pragma once

#include <memory>
#include <string>

#include "modes.hpp"

namespace halo {

// A phase's beforeSend of every region it moves towards a neighbour, and
// its afterReceive of every region from one (nothing arrives from
// MPI_PROC_NULL: that ghost keeps what it had); left out when the context
// says no copies, timed into its staging clock when it has one.
void stageSends(Context& c, const Phase& phase);
void finishReceives(Context& c, const Phase& phase);

std::unique_ptr<Exchange> makeCopyOnly(Context& c);
std::unique_ptr<Exchange> makePointToPoint(Form form, Context& c);
std::unique_ptr<Exchange> makeNeighbourhood(Form form, Topology topology, Arguments arguments,
                                            Context& c, std::string& why);
std::unique_ptr<Exchange> makeOneSided(Epoch epoch, Context& c, std::string& why);

}  // namespace halo
