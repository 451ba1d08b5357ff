// The store functions of areas (domain/areas_store.h): every statement that reads or writes area
// rows, and the shares that name an area.
#include "domain/areas_store.h"

#include "store/db.h"

namespace orvella {

namespace {

// read_area picks these columns by index (0 id, 1 name, 2 color, 3 position), so a change in their
// order or number has to be made there too. The trailing space lets a WHERE clause be appended
// directly.
constexpr const char* kColumns = "SELECT id, name, color, position FROM areas ";

Area read_area(const Row& s) { return Area{s.int64(0), s.text(1), s.opt_text(2), s.int64(3)}; }

}  // namespace

std::vector<Area> list_areas(Db& db, std::int64_t user_id) {
    // Areas with equal positions fall back to their id, so the order stays the same from one call
    // to the next.
    return db.query_all(std::string(kColumns) + "WHERE user_id=? ORDER BY position, id", read_area,
                        user_id);
}

std::optional<Area> find_area(Db& db, std::int64_t area_id) {
    return db.query_one(std::string(kColumns) + "WHERE id=?", read_area, area_id);
}

bool area_exists(Db& db, std::int64_t user_id, std::int64_t area_id) {
    // Both conditions must hold, so another user's area answers the same as one that does not
    // exist.
    return db.exists("SELECT 1 FROM areas WHERE id=? AND user_id=?", area_id, user_id);
}

std::optional<AreaRow> find_area_row(Db& db, std::int64_t user_id, std::int64_t area_id) {
    return db.query_one(
        "SELECT name, color, position, created_at FROM areas WHERE id=? AND user_id=?",
        [](const Row& r) {
            // The indexes follow this statement's own column list, not kColumns: there is no id
            // here, so 0 is the name.
            return AreaRow{r.text(0), r.opt_text(1), r.int64(2), r.int64(3)};
        },
        area_id, user_id);
}

std::vector<Positioned> area_positions(Db& db, std::int64_t user_id, std::int64_t except) {
    // Sorts as list_areas does, so the positions come back in the order in which the areas are
    // listed.
    return db.query_all(
        "SELECT id, position FROM areas WHERE user_id=? AND id<>? ORDER BY position, id",
        [](const Row& r) {
            return Positioned{r.int64(0), r.int64(1)};
        },
        user_id, except);
}

std::vector<std::int64_t> areas_named_since(Db& db, std::int64_t user_id, const std::string& name,
                                            Millis since, std::int64_t except) {
    return db.query_all(
        "SELECT id FROM areas WHERE user_id=? AND name=? AND created_at >= ? AND id<>?",
        [](const Row& row) { return row.int64(0); }, user_id, name, since, except);
}

std::int64_t live_activities_sharing(Db& db, std::int64_t area_id) {
    // activity_areas also keeps shares of removed activities; the join is there to leave those out
    // through deleted_at.
    return db
        .query_value<std::int64_t>(
            "SELECT COUNT(*) FROM activity_areas aa JOIN activities a ON a.id = aa.activity_id "
            "WHERE aa.area_id=? AND a.deleted_at IS NULL",
            area_id)
        .value_or(0);
}

std::vector<std::int64_t> activities_sharing(Db& db, std::int64_t area_id) {
    return db.query_all(
        "SELECT activity_id FROM activity_areas WHERE area_id=? ORDER BY activity_id",
        [](const Row& r) { return r.int64(0); }, area_id);
}

std::vector<std::int64_t> user_activities_sharing(Db& db, std::int64_t user_id,
                                                  std::int64_t area_id) {
    // The owner is checked on the activity, not on the area. Removed activities count too, since
    // deleted_at is not tested.
    return db.query_all(
        "SELECT aa.activity_id FROM activity_areas aa JOIN activities a "
        "ON a.id = aa.activity_id WHERE aa.area_id=? AND a.user_id=?",
        [](const Row& r) { return r.int64(0); }, area_id, user_id);
}

std::int64_t insert_area(Db& db, std::int64_t user_id, const AreaRow& row) {
    return db.insert(
        "INSERT INTO areas(user_id, name, color, position, created_at, updated_at) VALUES (?, ?, "
        "?, ?, ?, ?)",
        user_id, row.name, row.color, row.position, row.created_at, row.created_at);
}

void set_area_fields(Db& db, std::int64_t area_id, const std::optional<std::string>& name,
                     const std::optional<std::optional<std::string>>& color, Millis now) {
    // The two fields are written by separate statements, each moving updated_at to the same `now`;
    // with neither given, the row is not touched at all.
    if (name) db.exec("UPDATE areas SET name=?, updated_at=? WHERE id=?", *name, now, area_id);
    // The outer optional says whether to write, the inner one what to write: an outer nullopt
    // keeps the color, while a set outer value holding nullopt clears it to NULL.
    if (color) db.exec("UPDATE areas SET color=?, updated_at=? WHERE id=?", *color, now, area_id);
}

void set_area_positions(Db& db, const std::vector<Positioned>& changes, Millis now) {
    // Rows are matched by id alone, so the caller must pass only areas of the right user. An empty
    // list writes nothing.
    for (const auto& c : changes)
        db.exec("UPDATE areas SET position=?, updated_at=? WHERE id=?", c.position, now, c.id);
}

void erase_area_and_shares(Db& db, std::int64_t area_id) {
    // Shares go before the area, so that at no point does a share name an area that is already
    // deleted.
    db.exec("DELETE FROM activity_areas WHERE area_id=?", area_id);
    db.exec("DELETE FROM areas WHERE id=?", area_id);
}

void erase_area(Db& db, std::int64_t user_id, std::int64_t area_id) {
    // Removes the area row alone. write_records_gone has cleared the shares its group removes
    // before it gets here.
    db.exec("DELETE FROM areas WHERE id=? AND user_id=?", area_id, user_id);
}

void restore_area_row(Db& db, std::int64_t user_id, std::int64_t area_id, const AreaRow& a,
                      Millis now) {
    if (area_exists(db, user_id, area_id)) {
        db.exec(
            "UPDATE areas SET name=?, color=?, position=?, created_at=?, updated_at=? WHERE id=? "
            "AND user_id=?",
            a.name, a.color, a.position, a.created_at, now, area_id, user_id);
        return;
    }
    // The old id is given explicitly, because shares written back afterwards name the area by that
    // id. updated_at takes `now`, while created_at keeps its stored value.
    db.exec(
        "INSERT INTO areas (id, user_id, name, color, position, created_at, updated_at) VALUES "
        "(?, ?, ?, ?, ?, ?, ?)",
        area_id, user_id, a.name, a.color, a.position, a.created_at, now);
}

}  // namespace orvella
