#include "schemes.hpp"

#include <cstring>

namespace halo {

const char* directionName(int k) {
    static const char* const names[kDirections] = {"north",      "south",      "west",
                                                   "east",       "north-west", "south-east",
                                                   "north-east", "south-west"};
    return names[k];
}

const char* offsetName(int k) {
    static const char* const names[kDirections] = {"(-1, 0)",  "(+1, 0)",  "(0, -1)",
                                                   "(0, +1)",  "(-1, -1)", "(+1, +1)",
                                                   "(-1, +1)", "(+1, -1)"};
    return names[k];
}

int Scheme::phaseOf(int k) const {
    for (int p = 0; p < phaseCount; ++p) {
        for (int j = 0; j < phases[p].count; ++j) {
            if (phases[p].directions[j] == k) {
                return p;
            }
        }
    }
    return -1;
}

bool Scheme::spansGhosts(int k, int d) const {
    if (offset(k, d) != 0) {
        return false;
    }
    for (int p = 0; p < phaseOf(k); ++p) {
        for (int j = 0; j < phases[p].count; ++j) {
            if (offset(phases[p].directions[j], d) != 0) {
                return true;
            }
        }
    }
    return false;
}

const Scheme kByPhases = {"phases",
                          "dimension by dimension: the columns, then the rows with the corners",
                          kFaces,
                          2,
                          {{2, {kWest, kEast}}, {2, {kNorth, kSouth}}}};
const Scheme kDirect = {
    "direct",
    "one phase: each of the eight neighbours, faces and corners, its own message",
    kDirections,
    1,
    {{kDirections,
      {kNorth, kSouth, kWest, kEast, kNorthWest, kSouthEast, kNorthEast, kSouthWest}}}};
const Scheme* const kSchemes[] = {&kByPhases, &kDirect};
const std::size_t kSchemeCount = sizeof kSchemes / sizeof kSchemes[0];

const Scheme* findScheme(const char* name) {
    for (const Scheme* s : kSchemes) {
        if (std::strcmp(s->name, name) == 0) {
            return s;
        }
    }
    return nullptr;
}

}  // namespace halo
