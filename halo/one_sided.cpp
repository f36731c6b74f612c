// The one-sided modes: puts into the neighbours' window over the block,
// between two fences or in a general active-target epoch.
#include <algorithm>
#include <vector>

#include "families.hpp"
#include "library_errors.hpp"

namespace halo {

namespace {

// One-sided: each rank puts its send regions straight into the neighbours'
// receive regions of the opposite direction, in a window over the whole
// block; the neighbours are laid out alike, so the target region is this
// rank's own receive region's offset and type.
class Put : public Exchange {
public:
    Put(Context& c, MPI_Win window, bool fence)
        : Exchange(c), c_(c), window_(window), fence_(fence) {
        if (!fence_) {
            std::vector<int> ranks;
            for (int n : c_.neighbours) {
                if (n != MPI_PROC_NULL && std::find(ranks.begin(), ranks.end(), n) == ranks.end()) {
                    ranks.push_back(n);
                }
            }
            MPI_Group all;
            MPI_Comm_group(c_.cart, &all);
            MPI_Group_incl(all, static_cast<int>(ranks.size()), ranks.data(), &group_);
            MPI_Group_free(&all);
        }
    }
    ~Put() override {
        if (group_ != MPI_GROUP_NULL) {
            MPI_Group_free(&group_);
        }
        MPI_Win_free(&window_);
    }
    void phase(int p) override {
        open();
        for (int k : directionsOf(c_.order.phases[p])) {
            if (c_.neighbours[k] == MPI_PROC_NULL) {
                continue;
            }
            const Transfer& s = c_.plan.send[k];
            const Transfer& target = c_.plan.receive[opposite(k)];
            const MPI_Aint offset = c_.plan.receiveOffset(opposite(k));
            MPI_Put(s.base, s.count, s.type, c_.neighbours[k], offset, target.count, target.type,
                    window_);
        }
        close();
    }

private:
    void open() {
        if (fence_) {
            MPI_Win_fence(0, window_);
        } else {
            MPI_Win_post(group_, 0, window_);
            MPI_Win_start(group_, 0, window_);
        }
    }
    void close() {
        if (fence_) {
            MPI_Win_fence(0, window_);
        } else {
            MPI_Win_complete(window_);
            MPI_Win_wait(window_);
        }
    }
    Context& c_;
    MPI_Win window_;
    bool fence_;
    MPI_Group group_ = MPI_GROUP_NULL;
};

}  // namespace

// The window over the whole block; a library that cannot make one says why,
// which is a limit of its configuration, not a wrong halo.
std::unique_ptr<Exchange> makeOneSided(Epoch epoch, Context& c, std::string& why) {
    const bool kept = keepsErrors(c.cart);
    MPI_Errhandler before;
    MPI_Comm_get_errhandler(c.cart, &before);
    MPI_Comm_set_errhandler(c.cart, MPI_ERRORS_RETURN);
    MPI_Win window = MPI_WIN_NULL;
    const int result = MPI_Win_create(&c.block(0, 0),
                                      static_cast<MPI_Aint>(c.block.dim1()) * c.block.dim2() *
                                          static_cast<MPI_Aint>(sizeof(double)),
                                      sizeof(double), MPI_INFO_NULL, c.cart, &window);
    MPI_Comm_set_errhandler(c.cart, before);
    MPI_Errhandler_free(&before);
    int ok = result == MPI_SUCCESS ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_MIN, c.cart);
    if (ok == 0) {
        char text[MPI_MAX_ERROR_STRING] = "MPI_Win_create failed on another rank";
        int length = 0;
        if (result != MPI_SUCCESS) {
            MPI_Error_string(result, text, &length);
        }
        why = std::string("MPI_Win_create failed (") + text +
              "): a limit of this library's configuration, not a wrong halo";
        return nullptr;
    }
    if (kept) {
        keepWindowErrors(window);
    }
    return std::make_unique<Put>(c, window, epoch == Epoch::kFence);
}

}  // namespace halo
