#include "domain/offline_sync.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orvella {

namespace {

struct Span {
    std::int64_t owner;
    std::int64_t activity;
    Millis start;
    Millis end;
    int rank;  // ties in start: segments after stored entries, later segments last
};

}  // namespace

SyncPlan plan_offline_sync(const std::vector<EntrySpan>& entries,
                           const std::vector<OfflineSegment>& segments,
                           const std::set<std::string>& already_applied,
                           const std::function<bool(std::int64_t)>& activity_usable, Millis now) {
    constexpr Millis kOpen = Timeline::kOpenEnd;
    SyncPlan plan;
    // Hash containers: a large journal meets tens of thousands of entries and client ids.
    // Spans in one block: the stored entries first (same positions as `entries`), then the new
    // ones. Reserved for all of them, so a pointer into it holds while segments are added.
    std::vector<Span> spans;
    spans.reserve(entries.size() + segments.size());
    for (const auto& e : entries)
        spans.push_back(Span{e.id, e.activity_id, e.start, e.end.value_or(kOpen), 0});
    // Stored entries by id, for the segments that name the entry they continue.
    std::vector<std::pair<std::int64_t, std::size_t>> by_id;
    by_id.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) by_id.emplace_back(entries[i].id, i);
    std::sort(by_id.begin(), by_id.end());
    auto stored_span = [&](std::int64_t id) -> std::optional<std::size_t> {
        auto it = std::lower_bound(by_id.begin(), by_id.end(), std::make_pair(id, std::size_t(0)));
        if (it == by_id.end() || it->first != id) return std::nullopt;
        return it->second;
    };
    // An entry recorded elsewhere that started after a segment began ends that segment: the
    // device never stops or resumes over an activity started later on another device.
    std::unordered_set<std::int64_t> continued_ids;  // the device's own entries, continued by it
    // Stored entries by start, so each segment finds the first later start by a binary search
    // instead of a pass over every entry.
    std::vector<const EntrySpan*> by_start;
    by_start.reserve(entries.size());
    for (const auto& e : entries) by_start.push_back(&e);
    std::stable_sort(by_start.begin(), by_start.end(),
                     [](const EntrySpan* a, const EntrySpan* b) { return a->start < b->start; });
    auto first_start_after = [&](Millis from, Millis to, std::int64_t except) {
        auto it = std::upper_bound(by_start.begin(), by_start.end(), from,
                                   [](Millis t, const EntrySpan* e) { return t < e->start; });
        for (; it != by_start.end() && (*it)->start < to; ++it)
            if ((*it)->id != except && !continued_ids.count((*it)->id)) return (*it)->start;
        return to;
    };
    std::unordered_set<std::string_view> seen;
    seen.reserve(segments.size());
    plan.applied.reserve(segments.size());
    plan.newly_applied.reserve(segments.size());
    plan.owner_of.reserve(segments.size());
    std::int64_t next_owner = -1;
    int rank = 1;
    for (const auto& seg : segments) {
        if (seg.client_id.empty() || !seen.insert(seg.client_id).second) continue;
        plan.applied.push_back(seg.client_id);
        if (already_applied.count(seg.client_id)) continue;
        plan.newly_applied.push_back(seg.client_id);
        // Times after the service's present are cut to it; what is left empty is dropped.
        Millis start = std::min(seg.start, now);
        Millis end = seg.end ? std::min(*seg.end, now) : kOpen;
        if (end <= start || !activity_usable(seg.activity_id)) continue;
        Span* continued = nullptr;
        if (seg.server_id && *seg.server_id > 0) {
            auto at = stored_span(*seg.server_id);
            if (at && spans[*at].activity == seg.activity_id &&
                std::llabs(spans[*at].start - start) <= kContinuationSlackMs)
                continued = &spans[*at];
        } else if (seg.server_id) {
            // The device continued its provisional entry (-1), whose start it took from its own
            // clock: that is the running entry of the activity begun within moments of it.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                auto& span = spans[i];
                if (span.end == kOpen && span.activity == seg.activity_id &&
                    std::llabs(span.start - start) <= kProvisionalSlackMs &&
                    (!continued || continued->owner < span.owner))
                    continued = &span;
            }
        }
        if (continued) {
            Span& s = *continued;
            // The device's times come from its own clock, which may lag the service's: a part
            // that would end before the entry starts keeps the length the device measured.
            if (end != kOpen && end <= s.start) end = std::min(now, s.start + (end - start));
            // Still running: the device's end is when it stopped. Already ended elsewhere: the
            // device kept tracking, so the entry reaches the later of the two ends.
            if (s.end == kOpen)
                s.end = end;
            else
                s.end = std::max(s.end, end);
            s.end = first_start_after(s.start, s.end, s.owner);
            continued_ids.insert(s.owner);
            plan.owner_of[seg.client_id] = s.owner;
            continue;
        }
        end = first_start_after(start, end, 0);
        std::int64_t owner = next_owner--;
        spans.push_back(Span{owner, seg.activity_id, start, end, rank++});
        plan.owner_of[seg.client_id] = owner;
    }
    if (plan.newly_applied.empty()) return plan;

    std::vector<Span>& order = spans;
    std::sort(order.begin(), order.end(), [](const Span& a, const Span& b) {
        return std::tie(a.start, a.rank, a.owner) < std::tie(b.start, b.rank, b.owner);
    });
    // Painting in start order lets the span that started last own every instant it covers.
    Timeline timeline;
    for (const auto& s : order) timeline.paint(s.owner, s.start, s.end);
    std::vector<std::pair<std::int64_t, std::int64_t>> activity_of;
    activity_of.reserve(order.size());
    for (const auto& s : order) activity_of.emplace_back(s.owner, s.activity);
    std::sort(activity_of.begin(), activity_of.end());
    std::int64_t temp = next_owner;
    plan.changes = diff_timeline(entries, timeline, activity_of, temp);
    return plan;
}

}  // namespace orvella
