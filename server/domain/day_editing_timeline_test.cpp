// The timeline's pieces after any sequence of paints, in time order or not, match a plain model
// that cuts every piece a paint touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "domain/day_editing.h"

namespace orvella {
namespace {

using Piece = Timeline::Piece;

auto key(const Piece& p) { return std::tuple(p.start, p.end, p.owner); }

// Every piece loses what the paint covers (keeping a head and a tail), then the paint is added.
void model_paint(std::vector<Piece>& pieces, std::int64_t owner, Millis start, Millis end) {
    if (end <= start) return;
    std::vector<Piece> out;
    for (const auto& p : pieces) {
        if (p.end <= start || p.start >= end) {
            out.push_back(p);
            continue;
        }
        if (p.start < start) out.push_back(Piece{p.owner, p.start, start});
        if (p.end > end) out.push_back(Piece{p.owner, end, p.end});
    }
    if (owner != Timeline::kNobody) out.push_back(Piece{owner, start, end});
    std::sort(out.begin(), out.end(),
              [](const Piece& a, const Piece& b) { return a.start < b.start; });
    pieces = out;
}

TEST(TimelinePaint, AnyPaintOrderMatchesThePlainModel) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        Timeline timeline;
        std::vector<Piece> model;
        // Half the rounds paint in start order, as the offline sync does.
        bool in_order = round % 2 == 0;
        Millis from = 0;
        for (int step = 0; step < 30; ++step) {
            Millis start = in_order ? (from += pick(0, 3)) : pick(0, 60);
            Millis end = pick(0, 4) == 0 ? Timeline::kOpenEnd : start + pick(-1, 12);
            std::int64_t owner = pick(0, 5);  // 0 erases
            timeline.paint(owner, start, end);
            model_paint(model, owner, start, end);
            const auto& got = timeline.pieces();
            ASSERT_EQ(got.size(), model.size()) << "step " << step;
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(key(got[i]), key(model[i])) << "step " << step << " piece " << i;
        }
    }
}

}  // namespace
}  // namespace orvella
