// Timed, validated blocks of round trips of one method: rank 0 sends its
// column and receives rank 1's back, rank 1 receives and sends. Every
// method's messages carry a tag of their own, kTagBase + its index.
#pragma once

#include <cstddef>
#include <stdexcept>

#include "endpoint.hpp"

namespace bench {

constexpr int kTagBase = 100;

// Fills both matrices for a new shape: `out` with a pattern of this rank's,
// `in` with a sentinel.
void prepareShape(Endpoint& e);

// A wrong result: the rank that found it has said so on standard error; both
// ranks throw this, so that the run stops without a figure.
struct WrongResult : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One block: warmup untimed round trips, then iterations timed ones, then
// both ranks check what they received and that nothing else changed.
// Returns rank 0's latency in microseconds, half the mean round trip, on
// both ranks; throws WrongResult on both for a wrong result.
double timedBlock(Endpoint& e, std::size_t method, int warmup, int iterations, int serial);

// After the last block of a shape: every element outside the moved column
// of both matrices is still what prepareShape put there; throws WrongResult
// on both ranks if not.
void validateShape(Endpoint& e);

}  // namespace bench
