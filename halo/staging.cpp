#include "families.hpp"

namespace halo {

namespace {

// The index of one of the order's phases.
int phaseIndex(const Context& c, const Phase& phase) {
    return static_cast<int>(&phase - c.order.phases);
}

}  // namespace

void stageSends(Context& c, const Phase& phase) {
    if (!c.copies) {
        return;
    }
    const double start = c.stagingClock != nullptr ? MPI_Wtime() : 0;
    for (int k : directionsOf(phase)) {
        if (c.neighbours[k] != MPI_PROC_NULL) {
            c.plan.beforeSend(k);
        }
    }
    if (c.stagingClock != nullptr) {
        c.stagingClock->pack[phaseIndex(c, phase)] += MPI_Wtime() - start;
    }
}

void finishReceives(Context& c, const Phase& phase) {
    if (!c.copies) {
        return;
    }
    const double start = c.stagingClock != nullptr ? MPI_Wtime() : 0;
    for (int k : directionsOf(phase)) {
        if (c.neighbours[k] != MPI_PROC_NULL) {
            c.plan.afterReceive(k);
        }
    }
    if (c.stagingClock != nullptr) {
        c.stagingClock->unpack[phaseIndex(c, phase)] += MPI_Wtime() - start;
    }
}

namespace {

// Not an exchange: each phase's staging copies alone, into the send
// buffers and out of the receive buffers, with no MPI call between them.
class CopyOnly : public Exchange {
public:
    explicit CopyOnly(Context& c) : Exchange(c), c_(c) {}
    void phase(int p) override {
        const Phase& phase = c_.order.phases[p];
        stageSends(c_, phase);
        finishReceives(c_, phase);
    }

private:
    Context& c_;
};

}  // namespace

std::unique_ptr<Exchange> makeCopyOnly(Context& c) {
    return std::make_unique<CopyOnly>(c);
}

}  // namespace halo
