#include "domain/day_editing.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "util/error.h"

namespace orvella {

namespace {

constexpr Millis kOpen = Timeline::kOpenEnd;

Millis end_or_open(const EntrySpan& e) { return e.end.value_or(kOpen); }

std::optional<Millis> to_end(Millis end) {
    return end == kOpen ? std::nullopt : std::optional<Millis>(end);
}

void sort_by_start(std::vector<EntrySpan>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const EntrySpan& a, const EntrySpan& b) { return a.start < b.start; });
}

const EntrySpan& find_entry(const std::vector<EntrySpan>& entries, std::int64_t id) {
    for (const auto& e : entries)
        if (e.id == id) return e;
    throw not_found_error("Time entry not found.");
}

Timeline timeline_of(const std::vector<EntrySpan>& entries) {
    Timeline t;
    for (const auto& e : entries) t.paint(e.id, e.start, end_or_open(e));
    return t;
}

std::map<std::int64_t, std::int64_t> activities_of(const std::vector<EntrySpan>& entries) {
    std::map<std::int64_t, std::int64_t> m;
    for (const auto& e : entries) m[e.id] = e.activity_id;
    return m;
}

// The list of entries a timeline now holds.
std::vector<EntrySpan> entries_of(const Timeline& timeline,
                                  const std::map<std::int64_t, std::int64_t>& activity_of,
                                  std::int64_t& next_temp_id) {
    // The pieces come in time order, which is the answer's order. New ids are handed out owner by
    // owner (lowest first) and in time order within an owner, so visit them in that order.
    auto pieces = timeline.pieces();
    std::vector<size_t> by_owner(pieces.size());
    std::iota(by_owner.begin(), by_owner.end(), size_t(0));
    std::stable_sort(by_owner.begin(), by_owner.end(),
                     [&](size_t a, size_t b) { return pieces[a].owner < pieces[b].owner; });
    std::vector<EntrySpan> out(pieces.size());
    for (size_t first = 0; first < by_owner.size();) {
        std::int64_t owner = pieces[by_owner[first]].owner;
        size_t last = first;
        while (last < by_owner.size() && pieces[by_owner[last]].owner == owner) ++last;
        std::int64_t activity = activity_of.at(owner);
        size_t keeper = first;
        for (size_t i = first; i < last; ++i)
            if (pieces[by_owner[i]].end == kOpen) keeper = i;
        for (size_t i = first; i < last; ++i) {
            const auto& p = pieces[by_owner[i]];
            std::int64_t id = i == keeper ? owner : next_temp_id--;
            out[by_owner[i]] = EntrySpan{id, activity, p.start, to_end(p.end)};
        }
        first = last;
    }
    return out;
}

EntryChanges diff_lists(const std::vector<EntrySpan>& before, const std::vector<EntrySpan>& after) {
    EntryChanges changes;
    std::unordered_map<std::int64_t, const EntrySpan*> old;
    old.reserve(before.size());
    for (const auto& e : before) old[e.id] = &e;
    std::unordered_set<std::int64_t> kept;
    kept.reserve(after.size());
    for (const auto& e : after) {
        kept.insert(e.id);
        auto it = old.find(e.id);
        if (it == old.end() || !(*it->second == e)) changes.upserts.push_back(e);
    }
    for (const auto& e : before)
        if (!kept.count(e.id)) changes.removed.push_back(e.id);
    return changes;
}

const EntrySpan* find_in(const std::vector<EntrySpan>& entries, std::int64_t id) {
    for (const auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Joins the entry with the touching entries of its activity on both sides. The survivor is a
// running neighbour when one is joined (so the current entry keeps its id), else `id`.
std::int64_t merge_touching(std::vector<EntrySpan>& entries, std::int64_t id) {
    sort_by_start(entries);
    for (;;) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const EntrySpan& e) { return e.id == id; });
        bool merged = false;
        if (it != entries.begin()) {
            auto prev = std::prev(it);
            if (prev->activity_id == it->activity_id && prev->end && *prev->end == it->start) {
                it->start = prev->start;
                entries.erase(prev);
                merged = true;
            }
        }
        if (!merged) {
            auto next = std::next(it);
            if (next != entries.end() && it->end && next->start == *it->end &&
                next->activity_id == it->activity_id) {
                bool running = !next->end;
                next->start = it->start;
                if (running && id < 0) {
                    // A new entry joining the running one: the running entry absorbs it.
                    std::int64_t survivor = next->id;
                    entries.erase(it);
                    id = survivor;
                } else {
                    it->end = next->end;
                    entries.erase(next);
                }
                merged = true;
            }
        }
        if (!merged) return id;
    }
}

std::vector<std::int64_t> removed_between(const std::vector<EntrySpan>& before,
                                          const std::vector<EntrySpan>& after) {
    std::vector<std::int64_t> gone;
    for (const auto& e : before)
        if (!find_in(after, e.id)) gone.push_back(e.id);
    return gone;
}

}  // namespace

void Timeline::paint(std::int64_t owner, Millis start, Millis end) {
    if (end <= start) return;
    auto it = m_spans.lower_bound(start);
    if (it != m_spans.begin()) {
        auto prev = std::prev(it);
        if (prev->second.end > start) {
            Span tail = prev->second;
            prev->second.end = start;
            it = m_spans.emplace(start, tail).first;
        }
    }
    while (it != m_spans.end() && it->first < end) {
        if (it->second.end > end) {
            Span rest = it->second;
            m_spans.erase(it);
            m_spans.emplace(end, rest);
            break;
        }
        it = m_spans.erase(it);
    }
    if (owner != kNobody) m_spans[start] = Span{end, owner};
}

std::vector<Timeline::Piece> Timeline::pieces() const {
    std::vector<Piece> out;
    out.reserve(m_spans.size());
    for (const auto& [start, span] : m_spans) out.push_back(Piece{span.owner, start, span.end});
    return out;
}

EntryChanges diff_timeline(const std::vector<EntrySpan>& before, const Timeline& timeline,
                           const std::map<std::int64_t, std::int64_t>& activity_of,
                           std::int64_t& next_temp_id) {
    return diff_lists(before, entries_of(timeline, activity_of, next_temp_id));
}

std::vector<EntrySpan> apply_changes(std::vector<EntrySpan> entries, const EntryChanges& changes) {
    std::set<std::int64_t> gone(changes.removed.begin(), changes.removed.end());
    std::erase_if(entries, [&](const EntrySpan& e) { return gone.count(e.id) > 0; });
    for (const auto& u : changes.upserts) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const EntrySpan& e) { return e.id == u.id; });
        if (it == entries.end())
            entries.push_back(u);
        else
            *it = u;
    }
    sort_by_start(entries);
    return entries;
}

AdjustOutcome adjust_boundary(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                              Boundary boundary, Millis new_time, Millis now) {
    const EntrySpan target = find_entry(entries, entry_id);
    Timeline t = timeline_of(entries);
    auto activity_of = activities_of(entries);
    // The boundary never passes the present moment.
    Millis c = std::min(new_time, now);
    std::optional<EntrySpan> shared;
    if (boundary == Boundary::End) {
        if (!target.end) throw invalid("The end of a running entry cannot be moved.");
        if (c <= target.start) throw invalid("End must be after start.");
        for (const auto& e : entries)
            if (e.id != entry_id && e.start == *target.end) shared = e;
        if (c < *target.end) {
            t.erase(c, *target.end);
            // A boundary shared with the next entry moves both sides together.
            if (shared) t.paint(shared->id, c, end_or_open(*shared));
        }
        t.paint(entry_id, target.start, c);
    } else {
        Millis limit = target.end.value_or(now);
        if (c >= limit && !(c == limit && !target.end)) throw invalid("Start must be before end.");
        for (const auto& e : entries)
            if (e.id != entry_id && e.end && *e.end == target.start) shared = e;
        if (c > target.start) {
            t.erase(target.start, c);
            if (shared) t.paint(shared->id, shared->start, c);
        }
        t.paint(entry_id, c, end_or_open(target));
    }
    std::int64_t temp = -1;
    std::vector<EntrySpan> after = entries_of(t, activity_of, temp);
    AdjustOutcome out;
    out.changes = diff_lists(entries, after);
    out.entry = *find_in(after, entry_id);
    out.removed_ids = removed_between(entries, after);
    // The neighbour reported is the one on the moved side whose edge changed.
    if (shared) {
        if (const auto* s = find_in(after, shared->id)) out.adjacent = *s;
    }
    if (!out.adjacent) {
        for (const auto& u : out.changes.upserts) {
            if (u.id == entry_id) continue;
            if (u.id > 0) {
                out.adjacent = u;
                break;
            }
        }
    }
    return out;
}

ReplaceOutcome replace_activity(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                                std::int64_t new_activity_id) {
    find_entry(entries, entry_id);
    std::vector<EntrySpan> after = entries;
    for (auto& e : after)
        if (e.id == entry_id) e.activity_id = new_activity_id;
    std::int64_t survivor = merge_touching(after, entry_id);
    ReplaceOutcome out;
    out.changes = diff_lists(entries, after);
    out.entry = *find_in(after, survivor);
    out.merged_entry_ids = removed_between(entries, after);
    return out;
}

SplitOutcome split_entry(const std::vector<EntrySpan>& entries, std::int64_t entry_id,
                         Millis split_time, std::int64_t new_activity_id, Millis now) {
    const EntrySpan target = find_entry(entries, entry_id);
    Millis end = target.end.value_or(now);
    if (split_time <= target.start || split_time >= end)
        throw invalid("Split time must be inside the entry.");
    SplitOutcome out;
    out.first = target;
    out.first.end = split_time;
    out.second = EntrySpan{-1, new_activity_id, split_time, target.end};
    out.changes.upserts = {out.first, out.second};
    return out;
}

CreateOutcome create_entry(const std::vector<EntrySpan>& entries, std::int64_t activity_id,
                           Millis start, Millis end, Millis now) {
    if (end <= start) throw invalid("End must be after start");
    if (end > now) throw invalid("End time cannot be in the future");
    // The new entry wins over whatever it covers.
    Timeline t = timeline_of(entries);
    auto activity_of = activities_of(entries);
    constexpr std::int64_t kNew = -1;
    activity_of[kNew] = activity_id;
    t.paint(kNew, start, end);
    std::int64_t temp = -2;
    std::vector<EntrySpan> after = entries_of(t, activity_of, temp);
    std::int64_t survivor = merge_touching(after, kNew);
    CreateOutcome out;
    out.changes = diff_lists(entries, after);
    out.entry = *find_in(after, survivor);
    out.merged_entry_ids = removed_between(entries, after);
    return out;
}

}  // namespace orvella
