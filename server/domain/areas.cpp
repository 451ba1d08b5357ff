#include "domain/areas.h"

#include "domain/catalogue_edit.h"
#include "domain/ordering.h"
#include "store/db.h"
#include "util/error.h"

namespace orvella {

namespace {

const char* const kColumns = "SELECT id, name, color, position FROM areas ";

Area read_area(const Row& s) { return Area{s.int64(0), s.text(1), s.opt_text(2), s.int64(3)}; }

std::vector<Positioned> siblings(Db& db, std::int64_t user_id, std::int64_t except) {
    return db.query_all(
        "SELECT id, position FROM areas WHERE user_id=? AND id<>? ORDER BY position, id",
        [](const Row& r) {
            return Positioned{r.int64(0), r.int64(1)};
        },
        user_id, except);
}

bool owns(Db& db, std::int64_t user_id, std::int64_t area_id) {
    return db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", area_id, user_id);
}

Area load(Db& db, std::int64_t area_id) {
    return db.query_one(std::string(kColumns) + "WHERE id=?", read_area, area_id).value();
}

}  // namespace

bool is_hex_color(const std::string& t) {
    if (t.size() != 7 || t[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

std::vector<Area> list_areas(Db& db, std::int64_t user_id) {
    return db.query_all(std::string(kColumns) + "WHERE user_id=? ORDER BY position, id", read_area,
                        user_id);
}

Area create_area(Db& db, std::int64_t user_id, const AreaInput& input, Millis now) {
    FieldErrors errors;
    input.problems.copy_to(errors, "name");
    if (!input.name && !errors.has("name")) errors.add("name", "This field is required.");
    input.problems.copy_to(errors, "color");
    errors.raise_if_any();
    std::optional<std::string> color = input.color ? *input.color : std::nullopt;
    Transaction tx(db);
    auto id = db.insert(
        "INSERT INTO areas(user_id, name, color, position, created_at, updated_at) VALUES (?, ?, "
        "?, ?, ?, ?)",
        user_id, *input.name, color, append_position(siblings(db, user_id, 0)), now, now);
    tx.commit();
    return load(db, id);
}

Area update_area(Db& db, std::int64_t user_id, std::int64_t area_id, const AreaInput& input,
                 Millis now) {
    if (!owns(db, user_id, area_id)) throw not_found_error();
    input.problems.raise_if_any();
    Transaction tx(db);
    if (input.name)
        db.exec("UPDATE areas SET name=?, updated_at=? WHERE id=?", *input.name, now, area_id);
    if (input.color)
        db.exec("UPDATE areas SET color=?, updated_at=? WHERE id=?", *input.color, now, area_id);
    tx.commit();
    return load(db, area_id);
}

std::string delete_area(Db& db, std::int64_t user_id, std::int64_t area_id, Millis now) {
    if (!owns(db, user_id, area_id)) throw not_found_error();
    auto in_use =
        db.query_value<std::int64_t>(
              "SELECT COUNT(*) FROM activity_areas aa JOIN activities a ON a.id = aa.activity_id "
              "WHERE aa.area_id=? AND a.deleted_at IS NULL",
              area_id)
            .value_or(0);
    if (in_use > 0)
        throw invalid("This area is in use by " + std::to_string(in_use) +
                      (in_use == 1 ? " activity" : " activities") + ". Remove it from " +
                      (in_use == 1 ? "that activity" : "those activities") + " first.");
    Transaction tx(db);
    // The area and the shares it takes along go into the edit log, so that undo brings them back.
    CatalogueEdit edit(db, user_id);
    edit.take(RecordKind::Area, area_id);
    auto holders = db.query_all(
        "SELECT activity_id FROM activity_areas WHERE area_id=? ORDER BY activity_id",
        [](const Row& r) { return r.int64(0); }, area_id);
    for (auto activity : holders) edit.take(RecordKind::Shares, activity);
    auto summary = load(db, area_id).name + " deleted";
    // Removed activities that kept their history lose their share of this area.
    db.exec("DELETE FROM activity_areas WHERE area_id=?", area_id);
    db.exec("DELETE FROM areas WHERE id=?", area_id);
    edit.record(summary, now);
    tx.commit();
    return summary;
}

AreaReorderResult reorder_area(Db& db, std::int64_t user_id, const AreaMove& move, Millis now) {
    if (!owns(db, user_id, move.area_id)) throw not_found_error("Area not found.");
    Transaction tx(db);
    auto placement = place_at(siblings(db, user_id, move.area_id), move.area_id, move.new_order);
    for (auto& c : placement.changes)
        db.exec("UPDATE areas SET position=?, updated_at=? WHERE id=?", c.position, now, c.id);
    tx.commit();
    return AreaReorderResult{list_areas(db, user_id), placement.rebalanced};
}

}  // namespace orvella
