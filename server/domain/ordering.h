// Sibling order kept as sparse positions: a move usually changes only the moved item; when there
// is no room left between its new neighbours, all siblings are renumbered ("rebalanced").
#pragma once

#include <cstdint>
#include <vector>

namespace orvella {

constexpr std::int64_t kPositionGap = 1024;

struct Positioned {
    std::int64_t id;
    std::int64_t position;
};

struct Placement {
    // New positions of every item that changes (the moved item first).
    std::vector<Positioned> changes;
    bool rebalanced = false;
};

// Places `moved` at index `target` (clamped) among `siblings` (sorted, without the moved item).
Placement place_at(const std::vector<Positioned>& siblings, std::int64_t moved,
                   std::int64_t target);
// Position for a new last sibling.
std::int64_t append_position(const std::vector<Positioned>& siblings);

}  // namespace orvella
