/*
 * Holds the constant table of exchange modes and answers questions about it. makeExchange passes a
 * mode's attributes to the factory of its family, while findMode and twin search the table and
 * return pointers into it. The two leftOut overloads give the reason a pair cannot run, or
 * nullptr, and leftOutByReason applies them to the whole table and merges equal reasons. Nothing
 * here changes after start-up, so the lookups can be called in any order.
 */
#include "modes.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/neighbor_init.hpp"
#include "families.hpp"

namespace halo {

namespace {

#ifdef A6_NEIGHBOR_INIT
constexpr const char* kNoPersistentNeighbourhood = nullptr;
#else
constexpr const char* kNoPersistentNeighbourhood = "not in this library";
#endif

constexpr Topology kCart = Topology::kCartesian;
constexpr Topology kGraph = Topology::kGraph;

// The entries of each family, by their attributes.
constexpr Mode pointToPoint(const char* name, Form form, const char* text) {
    // The values are positional, in the order Mode declares its fields, so a field moved or
    // inserted there must be followed in the three helpers and in kCopyOnly.
    return {name, text, Family::kPointToPoint, form, kCart, Arguments::kW, Epoch::kNone, nullptr};
}
constexpr Mode neighbourhood(const char* name, Form form, Topology topology, Arguments arguments,
                             const char* text) {
    // Only the persistent form can carry a missing reason; the blocking and nonblocking entries
    // get nullptr whichever way the library was built.
    return {name,
            text,
            Family::kNeighbourhood,
            form,
            topology,
            arguments,
            Epoch::kNone,
            form == Form::kPersistent ? kNoPersistentNeighbourhood : nullptr};
}
constexpr Mode oneSided(const char* name, Epoch epoch, const char* text) {
    return {name, text, Family::kOneSided, Form::kBlocking, kCart, Arguments::kW, epoch, nullptr};
}

constexpr Form kBlocking = Form::kBlocking;
constexpr Form kNonblocking = Form::kNonblocking;
constexpr Form kPersistent = Form::kPersistent;
constexpr Arguments kW = Arguments::kW;
constexpr Arguments kV = Arguments::kV;

}  // namespace

const Mode kModes[] = {
    pointToPoint("sendrecv", kBlocking,
                 "MPI_Sendrecv per dimension and direction, as the standard defines the exchange"),
    pointToPoint("isend", kNonblocking, "MPI_Irecv and MPI_Isend per direction, MPI_Waitall"),
    pointToPoint("persistent", kPersistent,
                 "MPI_Recv_init and MPI_Send_init once per case, MPI_Startall, MPI_Waitall"),
    neighbourhood("neighbor", kBlocking, kCart, kW,
                  "MPI_Neighbor_alltoallw on the Cartesian communicator, one call per phase"),
    neighbourhood("ineighbor", kNonblocking, kCart, kW, "MPI_Ineighbor_alltoallw and MPI_Wait"),
    neighbourhood("neighbor-init", kPersistent, kCart, kW,
                  "the persistent MPI_Neighbor_alltoallw_init, MPI_Start, MPI_Wait"),
    neighbourhood(
        "neighbor-v", kBlocking, kCart, kV,
        "MPI_Neighbor_alltoallv on the Cartesian communicator, from and into the staging buffers"),
    neighbourhood("ineighbor-v", kNonblocking, kCart, kV, "MPI_Ineighbor_alltoallv and MPI_Wait"),
    neighbourhood("neighbor-v-init", kPersistent, kCart, kV,
                  "the persistent MPI_Neighbor_alltoallv_init, MPI_Start, MPI_Wait"),
    neighbourhood("graph", kBlocking, kGraph, kW,
                  "MPI_Neighbor_alltoallw on a distributed graph of the same neighbours"),
    neighbourhood("igraph", kNonblocking, kGraph, kW,
                  "MPI_Ineighbor_alltoallw on that graph and MPI_Wait"),
    neighbourhood("graph-init", kPersistent, kGraph, kW,
                  "the persistent MPI_Neighbor_alltoallw_init on that graph"),
    neighbourhood("graph-v", kBlocking, kGraph, kV,
                  "MPI_Neighbor_alltoallv on that graph, from and into the staging buffers"),
    neighbourhood("igraph-v", kNonblocking, kGraph, kV,
                  "MPI_Ineighbor_alltoallv on that graph and MPI_Wait"),
    neighbourhood("graph-v-init", kPersistent, kGraph, kV,
                  "the persistent MPI_Neighbor_alltoallv_init on that graph"),
    oneSided("put-fence", Epoch::kFence,
             "MPI_Put into the neighbours' window between two MPI_Win_fence"),
    oneSided("put-pscw", Epoch::kPostStart,
             "MPI_Put between MPI_Win_post/start and MPI_Win_complete/wait"),
};
// The header declares kModes without a bound, so sizeof works only here, where the entries are
// visible; other files need this count.
const std::size_t kModeCount = sizeof kModes / sizeof kModes[0];

// Kept out of kModes, so neither findMode nor leftOutByReason meets it.
const Mode kCopyOnly = {
    "copy-only",
    "the staging copies of a step alone: each region copied into its send buffer and out of "
    "its receive buffer, no MPI call",
    Family::kCopies,
    Form::kBlocking,
    kCart,
    Arguments::kW,
    Epoch::kNone,
    nullptr};

// Only the neighbourhood and one-sided factories receive why; for the other two families it stays
// as the caller passed it. The exchanges of those two factories keep a reference to c, so c must
// outlive them. Their set-up can include collective MPI calls (a window, a graph), so the ranks of
// c.cart have to make the same mode together.
std::unique_ptr<Exchange> makeExchange(const Mode& mode, Context& c, std::string& why) {
    switch (mode.family) {
        case Family::kPointToPoint: return makePointToPoint(mode.form, c);
        case Family::kNeighbourhood:
            return makeNeighbourhood(mode.form, mode.topology, mode.arguments, c, why);
        case Family::kOneSided: return makeOneSided(mode.epoch, c, why);
        case Family::kCopies: return makeCopyOnly(c);
    }
    // Reached only by a value outside the enumerators, since each case returns; without a default,
    // compilers can warn about a family not handled.
    return nullptr;
}

const Mode* twin(const Mode& mode) {
    if (mode.topology == kCart) {
        return nullptr;
    }
    for (const Mode& m : kModes) {
        // For "igraph-v" (nonblocking, kV), "neighbor" fails on the form and "ineighbor" on the
        // arguments, so the search ends at "ineighbor-v".
        if (m.topology == kCart && m.family == mode.family && m.form == mode.form &&
            m.arguments == mode.arguments && m.epoch == mode.epoch) {
            // The loop variable has to stay a reference: the address returned is that of the
            // table's entry, not of a local copy.
            return &m;
        }
    }
    return nullptr;
}

const Mode* findMode(const char* name) {
    for (std::size_t i = 0; i < kModeCount; ++i) {
        const Mode& m = kModes[i];
        // The whole name must match, case included: "neighbor" does not find "neighbor-v". A null
        // name is not allowed, as strcmp reads it.
        if (std::strcmp(m.name, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

const char* leftOut(const Mode& mode, const Column& column) {
    if (mode.oneBuffer() && column.staging == Staging::kNone) {
        return "MPI_Neighbor_alltoallv moves one type at displacements in one buffer; a "
               "description's types need MPI_Neighbor_alltoallw (the modes without -v)";
    }
    // Tested before the general staging case below, which would also accept kLimit and give the
    // wrong reason.
    if (mode.oneSided() && column.staging == Staging::kLimit) {
        return "a put goes into the target's window over its block, and the lower bound's "
               "buffers are outside it";
    }
    if (mode.oneSided() && column.staging != Staging::kNone) {
        return "a put moves described memory into the target's window; packed or copied "
               "columns would need the target to unpack them after the epoch";
    }
    return nullptr;
}

const char* leftOut(const Mode& mode, const Scheme& scheme) {
    // A direct scheme thus excludes "neighbor" but not "graph", nor "sendrecv", which is Cartesian
    // but no collective.
    if (mode.facesOnly() && scheme.direct) {
        return "a Cartesian topology's neighbours are its faces; edges and corners need a graph "
               "(the graph modes)";
    }
    return nullptr;
}

namespace {

// Adds a mode's pairs left out for why: beside the modes of the same reason
// that leave out the same scheme or the same descriptions, else a group of
// their own.
void addLeftOut(std::vector<LeftOutReason>& reasons, const char* why, const Mode& mode,
                const Scheme* scheme, const std::vector<const Column*>& columns) {
    // r.why is a std::string, so this compares text, not addresses.
    auto reason = std::find_if(reasons.begin(), reasons.end(),
                               [why](const LeftOutReason& r) { return r.why == why; });
    if (reason == reasons.end()) {
        // Insertion may move the elements, so the iterator is taken anew from insert.
        reason = reasons.insert(reasons.end(), LeftOutReason{why, {}});
    }
    for (LeftOutPairs& p : reason->pairs) {
        // Vectors compare element by element, order included; this works as a set comparison
        // because callers fill columns in kColumns order. A scheme's group has no columns and a
        // description's group has a null scheme, so the two kinds never merge.
        if (p.scheme == scheme && p.columns == columns) {
            p.modes.push_back(&mode);
            return;
        }
    }
    reason->pairs.push_back({{&mode}, scheme, columns});
}

}  // namespace

std::vector<LeftOutReason> leftOutByReason() {
    std::vector<LeftOutReason> reasons;
    for (std::size_t i = 0; i < kModeCount; ++i) {
        const Mode& m = kModes[i];
        for (std::size_t k = 0; k < kSchemeCount; ++k) {
            if (const char* why = leftOut(m, *kSchemes[k])) {
                addLeftOut(reasons, why, m, kSchemes[k], {});
            }
        }
        // This mode's descriptions left out, by reason, in the table's order.
        std::vector<std::pair<const char*, std::vector<const Column*>>> byWhy;
        for (std::size_t j = 0; j < kColumnCount; ++j) {
            if (const char* why = leftOut(m, kColumns[j])) {
                auto same = std::find_if(byWhy.begin(), byWhy.end(), [why](const auto& w) {
                    return std::strcmp(w.first, why) == 0;
                });
                if (same == byWhy.end()) {
                    same = byWhy.insert(byWhy.end(), {why, {}});
                }
                same->second.push_back(&kColumns[j]);
            }
        }
        // Passed on only once the lists are complete, because addLeftOut joins modes whose whole
        // lists agree. "put-fence" and "put-pscw" exclude the same columns for the same reasons,
        // so the second is added to the first one's groups.
        for (const auto& w : byWhy) {
            addLeftOut(reasons, w.first, m, nullptr, w.second);
        }
    }
    return reasons;
}

}  // namespace halo
