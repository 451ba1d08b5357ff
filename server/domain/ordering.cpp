/*
 * Computes sparse sibling positions, touching as few rows as possible. A move first tries a free
 * position before, after or between the neighbours, and renumbers the whole list only when that
 * fails. Callers get back just the positions to write.
 */
#include "domain/ordering.h"

#include <algorithm>

namespace orvella {

// Starting the maximum at minus one gap makes an empty list yield 0. The siblings need not be
// sorted here.
std::int64_t append_position(const std::vector<Positioned>& siblings) {
    std::int64_t max = -kPositionGap;
    for (auto& s : siblings) max = std::max(max, s.position);
    return max + kPositionGap;
}

Placement place_at(const std::vector<Positioned>& siblings, std::int64_t moved,
                   std::int64_t target) {
    std::int64_t n = std::int64_t(siblings.size());
    std::int64_t k = std::clamp<std::int64_t>(target, 0, n);
    Placement out;
    if (n == 0) {
        out.changes.push_back({moved, 0});
        return out;
    }
    // Bounds how far repeated moves to either end can push positions outward; past it, the move
    // falls through to renumbering, well before 64-bit overflow.
    constexpr std::int64_t kLimit = std::int64_t(1) << 50;
    if (k == 0 && siblings.front().position - kPositionGap > -kLimit) {
        out.changes.push_back({moved, siblings.front().position - kPositionGap});
        return out;
    }
    if (k == n && siblings.back().position + kPositionGap < kLimit) {
        out.changes.push_back({moved, siblings.back().position + kPositionGap});
        return out;
    }
    if (k > 0 && k < n) {
        std::int64_t left = siblings[k - 1].position, right = siblings[k].position;
        // A difference of 2 is the smallest with a whole number strictly between: 0 and 2 give 1,
        // while 0 and 1 would give 0 again.
        if (right - left >= 2) {
            out.changes.push_back({moved, left + (right - left) / 2});
            return out;
        }
    }
    // No room: renumber everyone with even gaps.
    std::vector<std::int64_t> order;
    for (std::int64_t i = 0; i < n; ++i) {
        if (i == k) order.push_back(moved);
        order.push_back(siblings[i].id);
    }
    if (k == n) order.push_back(moved);
    out.changes.push_back({moved, k * kPositionGap});
    for (std::int64_t i = 0; i < std::int64_t(order.size()); ++i) {
        if (order[i] == moved) continue;
        std::int64_t pos = i * kPositionGap;
        // Always finds a match, because each id in `order` except `moved` was copied from
        // `siblings`.
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](auto& s) { return s.id == order[i]; });
        if (it->position != pos) {
            out.changes.push_back({order[i], pos});
            out.rebalanced = true;
        }
    }
    return out;
}

}  // namespace orvella
