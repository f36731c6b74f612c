// The manual copy against MPI_Pack of the same regions: on blocks of both
// dimensions, ghosts whose runs take each path of the copy (one double,
// short, long), both schemes, with and without one buffer, every region
// the manual copy stages holds the region's cells in row-major order and
// the very bytes MPI_Pack gives, and what it copies out of a receive
// buffer lands where MPI_Unpack puts the same bytes. One process; prints
// one line when every region agrees, else each disagreement, status 1.
#include <mpi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "halo/columns.hpp"
#include "halo/layout.hpp"

namespace {

struct Shape {
    int dims;
    int extent[halo::kMaxDims];
    int ghost;
};
const Shape kShapes[] = {
    {2, {5, 7}, 1},    {2, {6, 9}, 2},    {2, {12, 11}, 9},    {3, {3, 4, 5}, 1},
    {3, {4, 5, 6}, 2}, {3, {5, 6, 7}, 3}, {3, {9, 10, 11}, 9},
};

void fill(HPC::Matrix& m) {
    for (std::size_t i = 0; i < m.size(); ++i) {
        m.data()[i] = static_cast<double>(i + 1);
    }
}

int failures = 0;
void fail(const halo::Layout& l, const halo::Scheme& scheme, bool one, int k, const char* what) {
    std::printf("FAIL: %s ghost %d, %s%s, direction %d: %s\n",
                halo::coordinates(l.extent, l.dims).c_str(), l.ghost, scheme.name,
                one ? ", one buffer" : "", k, what);
    ++failures;
}

// Every region of one layout; the count of those staged.
int compare(const halo::Layout& l, bool one) {
    const halo::Column& manual = *halo::findColumn("manual");
    const halo::Column& pack = *halo::findColumn("pack");
    HPC::Matrix mine(l.height(), l.width());
    HPC::Matrix theirs(l.height(), l.width());
    fill(mine);
    fill(theirs);
    halo::Plan copied(manual, l, mine, one);
    halo::Plan packed(pack, l, theirs, one);
    int staged = 0;
    for (int k = 0; k < l.order().directionCount; ++k) {
        const halo::Transfer& s = copied.send[k];
        const halo::Transfer& p = packed.send[k];
        const double* first = mine.data();
        const bool inBlock = s.base >= first && s.base < first + mine.size();
        if (inBlock) {
            // A row moved from the block as it is, by both alike.
            const bool same = (p.type == MPI_DOUBLE) == (s.type == MPI_DOUBLE) &&
                              p.count == s.count &&
                              static_cast<const double*>(p.base) - theirs.data() ==
                                  static_cast<const double*>(s.base) - first;
            if (!same) {
                fail(l, *l.scheme, one, k, "sent from the block by manual, not alike by pack");
            }
            continue;
        }
        ++staged;
        copied.beforeSend(k);
        packed.beforeSend(k);
        const halo::Box r = halo::sendRegion(l, k);
        const long cells = halo::size(r);
        const double* out = static_cast<const double*>(s.base);
        if (s.type != MPI_DOUBLE || s.count != cells) {
            fail(l, *l.scheme, one, k, "manual does not send the region's cells as doubles");
            continue;
        }
        int c[halo::kMaxDims];
        for (long e = 0; e < cells; ++e) {
            halo::cellAt(r, e, c);
            if (out[e] != l.at(mine, c)) {
                fail(l, *l.scheme, one, k, "a staged cell out of row-major order");
                break;
            }
        }
        if (p.count != static_cast<int>(cells * sizeof(double)) ||
            std::memcmp(p.base, s.base, static_cast<std::size_t>(p.count)) != 0) {
            fail(l, *l.scheme, one, k, "manual's staged bytes are not MPI_Pack's");
        }
        // The same bytes arrive for both; each copies or unpacks them out.
        const halo::Transfer& into = copied.receive[k];
        const halo::Transfer& unpack = packed.receive[k];
        const long received = halo::size(halo::receiveRegion(l, k));
        if (into.count != received || unpack.count != static_cast<int>(received * sizeof(double))) {
            fail(l, *l.scheme, one, k, "receive buffers of another size than the region");
            continue;
        }
        double* arrived = static_cast<double*>(into.base);
        for (long e = 0; e < received; ++e) {
            arrived[e] = -1.0 - static_cast<double>(k * 100000 + e);
        }
        std::memcpy(unpack.base, into.base, static_cast<std::size_t>(unpack.count));
        copied.afterReceive(k);
        packed.afterReceive(k);
    }
    if (std::memcmp(mine.data(), theirs.data(), mine.size() * sizeof(double)) != 0) {
        fail(l, *l.scheme, one, -1, "the blocks differ after copying and unpacking the same bytes");
    }
    return staged;
}

}  // namespace

int main(int argc, char* argv[]) {
    MPI_Init(&argc, &argv);
    int staged = 0;
    for (const Shape& s : kShapes) {
        for (const halo::Scheme* scheme : {&halo::kByPhases, &halo::kDirect}) {
            for (bool one : {false, true}) {
                halo::Layout l{s.dims,
                               {s.extent[0], s.extent[1], s.extent[2]},
                               s.ghost,
                               halo::kMargin,
                               scheme};
                staged += compare(l, one);
            }
        }
    }
    if (failures == 0) {
        std::printf("manual staged as pack: %d regions, every one the same bytes\n", staged);
    }
    MPI_Finalize();
    return failures == 0 ? 0 : 1;
}
