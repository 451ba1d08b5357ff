/*
 * Checks and carries out changes to a user's life areas. Each operation throws its refusals before
 * opening a transaction, writes through the store functions, commits, and where it answers records
 * reads them back afterwards. Deletion also collects images in a CatalogueEdit and records them in
 * the same transaction, so the erasure and its undo entry are committed together.
 */
#include "domain/areas.h"

#include <cctype>

#include "domain/areas_store.h"
#include "domain/catalogue_edit.h"
#include "domain/ordering.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

bool is_hex_color(const std::string& t) {
    if (t.size() != 7 || t[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

// Problems with name and colour are gathered first and raised together. The "required" message is
// added only when the name has no other error, and past raise_if_any the name is known to be set.
Area create_area(Db& db, std::int64_t user_id, const AreaInput& input, Millis now) {
    FieldErrors errors;
    input.problems.copy_to(errors, "name");
    if (!input.name && !errors.has("name")) errors.add("name", "This field is required.");
    input.problems.copy_to(errors, "color");
    errors.raise_if_any();
    // An absent colour and a cleared one both become no colour here.
    AreaRow row{*input.name, input.color ? *input.color : std::nullopt, 0, now};
    Transaction tx(db);
    // New areas go last.
    row.position = append_position(area_positions(db, user_id, 0));
    auto id = insert_area(db, user_id, row);
    tx.commit();
    return find_area(db, id).value();
}

Area update_area(Db& db, std::int64_t user_id, std::int64_t area_id, const AreaInput& input,
                 Millis now) {
    if (!area_exists(db, user_id, area_id)) throw not_found_error();
    input.problems.raise_if_any();
    Transaction tx(db);
    set_area_fields(db, area_id, input.name, input.color, now);
    tx.commit();
    return find_area(db, area_id).value();
}

std::string delete_area(Db& db, std::int64_t user_id, std::int64_t area_id, Millis now) {
    if (!area_exists(db, user_id, area_id)) throw not_found_error();
    // Only live activities block the deletion; removed ones may still hold shares.
    auto in_use = live_activities_sharing(db, area_id);
    if (in_use > 0)
        throw invalid("This area is in use by " + std::to_string(in_use) +
                      (in_use == 1 ? " activity" : " activities") + ". Remove it from " +
                      (in_use == 1 ? "that activity" : "those activities") + " first.");
    Transaction tx(db);
    // The area and the shares it takes along go into the edit log, so that undo brings them back.
    CatalogueEdit edit(db, user_id);
    // The images must be taken before the erase below, which removes what they capture.
    edit.take(RecordKind::Area, area_id);
    for (auto activity : activities_sharing(db, area_id)) edit.take(RecordKind::Shares, activity);
    auto summary = find_area(db, area_id).value().name + " deleted";
    // Removed activities that kept their history lose their share of this area.
    erase_area_and_shares(db, area_id);
    edit.record(summary, now);
    tx.commit();
    return summary;
}

AreaReorderResult reorder_area(Db& db, std::int64_t user_id, const AreaMove& move, Millis now) {
    if (!area_exists(db, user_id, move.area_id)) throw not_found_error("Area not found.");
    Transaction tx(db);
    auto placement =
        place_at(area_positions(db, user_id, move.area_id), move.area_id, move.new_order);
    // Only changed positions are written, so the full list is read again for the answer.
    set_area_positions(db, placement.changes, now);
    tx.commit();
    return AreaReorderResult{list_areas(db, user_id), placement.rebalanced};
}

}  // namespace orvella
