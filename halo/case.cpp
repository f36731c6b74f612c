#include "case.hpp"

#include <cstring>

#include "library_errors.hpp"

namespace halo {

namespace {

constexpr int kReport = 1024;  // bytes of one rank's report

template <typename Entry>
std::vector<const Entry*> chosen(const std::vector<std::string>& names, const Entry* table,
                                 std::size_t count, const Entry* (*find)(const char*)) {
    std::vector<const Entry*> entries;
    if (names.empty()) {
        for (std::size_t k = 0; k < count; ++k) {
            entries.push_back(&table[k]);
        }
    } else {
        for (const std::string& name : names) {
            entries.push_back(find(name.c_str()));
        }
    }
    return entries;
}

// The rank in direction k (an edge or a corner) from the library's own
// coordinates: MPI_Cart_rank wraps a periodic dimension; beyond a
// non-periodic edge there is no neighbour.
int cornerNeighbour(MPI_Comm cart, int n, int k) {
    int dims[kMaxDims];
    int periods[kMaxDims];
    int coords[kMaxDims];
    MPI_Cart_get(cart, n, dims, periods, coords);
    for (int d = 0; d < n; ++d) {
        coords[d] += offset(n, k, d);
        if ((coords[d] < 0 || coords[d] >= dims[d]) && periods[d] == 0) {
            return MPI_PROC_NULL;
        }
    }
    int rank = MPI_PROC_NULL;
    MPI_Cart_rank(cart, coords, &rank);
    return rank;
}

int rankIn(MPI_Comm comm) {
    int rank = 0;
    MPI_Comm_rank(comm, &rank);
    return rank;
}

}  // namespace

Case::Case(const Mode& mode, const Column& column, const Layout& layout, const Grid& grid,
           MPI_Comm cart, GraphParent parent)
    : layout_(layout), grid_(grid), topology_(mode.topology), byColumn_(column.byColumn),
      rank_(rankIn(cart)), block_(layout.height(), layout.width()),
      plan_(column, layout, block_, mode.oneBuffer()), context_{cart,
                                                                layout.order(),
                                                                {},
                                                                plan_,
                                                                block_} {
    context_.graphParent = parent;
    fill(0);
    const int n = layout.dims;
    for (int d = 0; d < n; ++d) {
        MPI_Cart_shift(cart, d, 1, &context_.neighbours[2 * d], &context_.neighbours[2 * d + 1]);
    }
    for (int k = faceCount(n); k < kDirections; ++k) {
        context_.neighbours[k] =
            k < layout.order().directionCount ? cornerNeighbour(cart, n, k) : MPI_PROC_NULL;
    }
    exchange_ = makeExchange(mode, context_, why_);
}

namespace {

// The first non-empty text of any rank, in rank order, on rank 0.
std::string gatheredFirst(const std::string& mine, MPI_Comm comm) {
    int size = 0;
    MPI_Comm_size(comm, &size);
    const int rank = rankIn(comm);
    char text[kReport] = {};
    std::strncpy(text, mine.c_str(), kReport - 1);
    std::vector<char> all(rank == 0 ? static_cast<std::size_t>(size) * kReport : 0);
    MPI_Gather(text, kReport, MPI_CHAR, all.data(), kReport, MPI_CHAR, 0, comm);
    if (rank == 0) {
        for (int r = 0; r < size; ++r) {
            const char* report = &all[static_cast<std::size_t>(r) * kReport];
            if (report[0] != '\0') {
                return report;
            }
        }
    }
    return "";
}

}  // namespace

Agreed agreedReport(const std::string& mine, MPI_Comm comm) {
    int any = mine.empty() ? 0 : 1;
    MPI_Allreduce(MPI_IN_PLACE, &any, 1, MPI_INT, MPI_MAX, comm);
    if (any == 0) {
        return {};
    }
    return {true, gatheredFirst(mine, comm)};
}

std::array<Agreed, 2> agreedFirstOf(const std::string& first, const std::string& second,
                                    MPI_Comm comm) {
    int any[2] = {first.empty() ? 0 : 1, second.empty() ? 0 : 1};
    MPI_Allreduce(MPI_IN_PLACE, any, 2, MPI_INT, MPI_MAX, comm);
    if (any[0] != 0) {
        return {Agreed{true, gatheredFirst(first, comm)}, Agreed{}};
    }
    if (any[1] != 0) {
        return {Agreed{}, Agreed{true, gatheredFirst(second, comm)}};
    }
    return {};
}

namespace {

// One case checked as checkCase says, its graph (for a graph mode) made from
// parent, into found; rank 0's report. misnamed: whether MPI_Topo_test
// misnamed the case's graph on any rank (on every rank).
std::string checkOn(const Mode& mode, const Column& column, const Layout& layout, const Grid& grid,
                    MPI_Comm cart, GraphParent parent, CaseFacts& found, bool& misnamed) {
    const int rank = rankIn(cart);
    found.topology = mode.topology;
    // A call that failed, on any rank, in the library's words: the mode's
    // own refusal (no window, no such call) or an error the communicator
    // kept (library_errors.hpp); else a graph MPI_Topo_test misnamed.
    auto failedCall = [&](const std::string& mine) {
        const Agreed failed = agreedReport(mine, cart);
        found.error = failed.text;
        return failed.any;
    };
    std::string wrong;
    misnamed = false;
    {
        Case c(mode, column, layout, grid, cart, parent);
        const std::string made = takeError();
        const TopologySaid said = takeMisnamedGraph();
        if (mode.topology == Topology::kGraph) {
            int any = said.misnamed() ? 1 : 0;
            MPI_Allreduce(MPI_IN_PLACE, &any, 1, MPI_INT, MPI_MAX, cart);
            misnamed = any != 0;
            found.topoTest = said.says;
        }
        const std::string refused = c.exchange() == nullptr ? (rank == 0 ? c.why() : "")
                                    : !made.empty()         ? made
                                    : said.misnamed()       ? misnamedText(said)
                                                            : "";
        if (failedCall(refused)) {
            wrong = "could not run: " + found.error;
        }
        for (int iteration = 0; iteration < kCheckedIterations && wrong.empty(); ++iteration) {
            c.fill(iteration);
            c.exchange()->run();
            // A failed call on any rank, else the first wrong cell of any:
            // one reduction for both when all is well.
            const std::string error = takeError();
            const auto [failed, cell] =
                agreedFirstOf(error, error.empty() ? c.firstWrongCell(iteration) : "", cart);
            if (failed.any) {
                found.error = failed.text;
                wrong = "could not run: " + found.error;
                break;
            }
            if (cell.any) {
                // Which rule every rank's blocks agree with, and the first
                // misplaced one of any rank.
                unsigned followed = c.rulesFollowed(iteration);
                MPI_Allreduce(MPI_IN_PLACE, &followed, 1, MPI_UNSIGNED, MPI_BAND, cart);
                found.followed = followed;
                found.wrongCell = true;
                found.misplaced = agreedReport(c.firstMisplaced(iteration), cart).text;
                wrong = cell.text + "; " + namedRule(followed, found.misplaced, c.topology());
            }
        }
    }
    // What the case's exchange left behind on being freed.
    takeError();
    takeMisnamedGraph();
    return rank == 0 ? wrong : "";
}

}  // namespace

std::string checkCase(const Mode& mode, const Column& column, const Layout& layout,
                      const Grid& grid, MPI_Comm cart, CaseFacts* facts) {
    CaseFacts found;
    bool misnamed = false;
    const std::string wrong =
        checkOn(mode, column, layout, grid, cart, GraphParent::kCartesian, found, misnamed);
    if (misnamed) {
        // The topology the graph was made from, left out.
        CaseFacts beside;
        bool besideMisnamed = false;
        found.beside = checkOn(mode, column, layout, grid, cart, GraphParent::kWithoutTopology,
                               beside, besideMisnamed);
        found.besideRun = true;
        found.besideTopoTest = beside.topoTest;
    }
    if (facts != nullptr) {
        *facts = found;
    }
    return wrong;
}

const char* notRun(const Mode& mode, const Column& column, const Scheme& scheme) {
    if (mode.missing != nullptr) {
        return mode.missing;
    }
    return leftOut(mode, column) != nullptr || leftOut(mode, scheme) != nullptr
               ? "left out, see --list"
               : nullptr;
}

std::vector<const Mode*> chosenModes(const std::vector<std::string>& names) {
    return chosen(names, kModes, kModeCount, findMode);
}

std::vector<const Column*> chosenColumns(const std::vector<std::string>& names) {
    return chosen(names, kColumns, kColumnCount, findColumn);
}

}  // namespace halo
