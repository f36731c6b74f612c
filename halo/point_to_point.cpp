// The point-to-point modes: messages per direction between the neighbours,
// tagged so that they land where the Cartesian rule places them (rules.hpp).
#include <vector>

#include "families.hpp"

namespace halo {

namespace {

// The exchange as the standard defines the neighbourhood collectives on a
// Cartesian topology (MPI-4.1, section 8.6.2): per dimension, a sendrecv
// towards the positive neighbour from the negative one, then the other way;
// in the direct scheme the same per pair of opposite corners.
class Sendrecv : public Exchange {
public:
    explicit Sendrecv(Context& c) : Exchange(c), c_(c) {}
    void phase(int p) override {
        const Phase& phase = c_.order.phases[p];
        stageSends(c_, phase);
        for (int j = 0; j + 1 < phase.count; j += 2) {
            const int negative = phase.directions[j];
            const int positive = phase.directions[j + 1];
            move(positive, negative);
            move(negative, positive);
        }
        finishReceives(c_, phase);
    }

private:
    void move(int towards, int from) {
        const Transfer& s = c_.plan.send[towards];
        const Transfer& r = c_.plan.receive[from];
        MPI_Sendrecv(s.base, s.count, s.type, c_.neighbours[towards], tagTowards(towards), r.base,
                     r.count, r.type, c_.neighbours[from], tagFrom(from), c_.cart,
                     MPI_STATUS_IGNORE);
    }
    Context& c_;
};

class Nonblocking : public Exchange {
public:
    explicit Nonblocking(Context& c) : Exchange(c), c_(c) {}
    void phase(int p) override {
        const Phase& phase = c_.order.phases[p];
        stageSends(c_, phase);
        MPI_Request requests[2 * kDirections];
        int n = 0;
        for (int k : directionsOf(phase)) {
            const Transfer& r = c_.plan.receive[k];
            MPI_Irecv(r.base, r.count, r.type, c_.neighbours[k], tagFrom(k), c_.cart,
                      &requests[n++]);
        }
        for (int k : directionsOf(phase)) {
            const Transfer& s = c_.plan.send[k];
            MPI_Isend(s.base, s.count, s.type, c_.neighbours[k], tagTowards(k), c_.cart,
                      &requests[n++]);
        }
        MPI_Waitall(n, requests, MPI_STATUSES_IGNORE);
        finishReceives(c_, phase);
    }

private:
    Context& c_;
};

// Persistent requests, made once per case; none towards MPI_PROC_NULL (MPICH
// 4.0.2 never completes a persistent collective made after one such request
// was freed).
class Persistent : public Exchange {
public:
    explicit Persistent(Context& c) : Exchange(c), c_(c) {
        for (int p = 0; p < c_.order.phaseCount; ++p) {
            std::vector<MPI_Request>& requests = requests_[p];
            for (int k : directionsOf(c_.order.phases[p])) {
                if (c_.neighbours[k] == MPI_PROC_NULL) {
                    continue;
                }
                const Transfer& r = c_.plan.receive[k];
                requests.emplace_back();
                MPI_Recv_init(r.base, r.count, r.type, c_.neighbours[k], tagFrom(k), c_.cart,
                              &requests.back());
                const Transfer& s = c_.plan.send[k];
                requests.emplace_back();
                MPI_Send_init(s.base, s.count, s.type, c_.neighbours[k], tagTowards(k), c_.cart,
                              &requests.back());
            }
        }
    }
    ~Persistent() override {
        for (std::vector<MPI_Request>& requests : requests_) {
            for (MPI_Request& r : requests) {
                MPI_Request_free(&r);
            }
        }
    }
    void phase(int p) override {
        std::vector<MPI_Request>& requests = requests_[p];
        stageSends(c_, c_.order.phases[p]);
        if (requests.empty()) {
            return;  // no neighbour in this phase
        }
        MPI_Startall(static_cast<int>(requests.size()), requests.data());
        MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
        finishReceives(c_, c_.order.phases[p]);
    }

private:
    Context& c_;
    std::vector<MPI_Request> requests_[kMaxDims];  // per phase
};

}  // namespace

std::unique_ptr<Exchange> makePointToPoint(Form form, Context& c) {
    switch (form) {
        case Form::kBlocking: return std::make_unique<Sendrecv>(c);
        case Form::kNonblocking: return std::make_unique<Nonblocking>(c);
        case Form::kPersistent: return std::make_unique<Persistent>(c);
    }
    return nullptr;
}

}  // namespace halo
