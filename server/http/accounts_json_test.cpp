// The accounts' wire form: the User record as the client reads it, and request bodies read so
// that the rules answer each wrong field with its own message.
#include "http/accounts_json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <sstream>

#include "tests/test_support.h"

namespace orvella::test {
namespace {

TEST(AccountsJson, TheUserRecordCarriesEveryProfileField) {
    User u;
    u.id = 7;
    u.email = "Ada@Example.com";
    // Of the hash, only its presence shows in the JSON, as has_password.
    u.password_hash = "$argon2id$stand-in";
    u.is_email_verified = true;
    u.timezone = "Europe/Paris";
    u.use_areas = false;
    u.registration_source = "web";
    u.created_at = at("2026-03-02T10:00:00.250Z");
    // Filled in the order of the members. The numbers are all different, and so are the sounds, so
    // two of them swapped in user_json would fail the comparison.
    u.pomodoro =
        PomodoroSettings{true, 50, 10, 30, 4, false, true, 5, 1, "bell", "gong", "chime", true};
    auto expected = boost::json::parse(R"({
        "id": 7, "email": "Ada@Example.com", "timezone": "Europe/Paris", "use_areas": false,
        "is_email_verified": true, "has_password": true,
        "pomodoro_enabled": true, "pomodoro_focus_duration": 50,
        "pomodoro_short_break_duration": 10, "pomodoro_long_break_duration": 30,
        "pomodoro_sessions_before_long_break": 4, "pomodoro_auto_switch_mode": false,
        "pomodoro_prompt_activity_switch": true, "pomodoro_extra_focus_minutes": 5,
        "pomodoro_extra_break_minutes": 1, "pomodoro_sound_focus_end": "bell",
        "pomodoro_sound_break_end": "gong", "pomodoro_sound_extra_time": "chime",
        "pomodoro_nudge_dismissed": true,
        "registration_source": "web", "date_joined": "2026-03-02T10:00:00.250Z"})");
    // Boost.JSON compares objects by keys and values without regard to order, so this fails on a
    // missing, extra or wrong field but not on a reordered one.
    EXPECT_EQ(boost::json::value(user_json(u)), expected);

    // An account made through a provider has no password; a source may be missing.
    u.password_hash.reset();
    u.registration_source.reset();
    auto o = user_json(u);
    EXPECT_EQ(o.at("has_password"), false);
    EXPECT_TRUE(o.at("registration_source").is_null());
}

// Flattens the three states of a FieldChange into text, so that one table can hold expectations
// for strings, numbers and booleans alike.
template <class T>
std::string describe(const FieldChange<T>& change) {
    if (!change.present) return "absent";
    if (!change.value) return "not a value";
    std::ostringstream out;
    // Without boolalpha a true would print as 1, and the table could not tell it from a number.
    out << std::boolalpha << *change.value;
    return out.str();
}

TEST(AccountsJson, ProfileFieldsOfAnotherTypeReachTheRulesAsSuch) {
    using Read = std::string (*)(const ProfileChanges&);
    // Lambdas without captures convert to the plain function pointer Read, so each row can name
    // the field it looks at. Between them the four reach every overload of read_change: text,
    // whole number and boolean.
    const Read zone = [](const ProfileChanges& c) { return describe(c.timezone); };
    const Read focus = [](const ProfileChanges& c) { return describe(c.pomodoro.focus_duration); };
    const Read nudge = [](const ProfileChanges& c) { return describe(c.pomodoro.nudge_dismissed); };
    const Read sound = [](const ProfileChanges& c) {
        return describe(c.pomodoro.sound_extra_time);
    };
    // Null is kept apart from a missing key: the one is "not a value", the other "absent". Nothing
    // is converted between types either, so "50" is no number and 1 is no boolean.
    const struct {
        const char* body;
        Read read;
        const char* expected;
    } cases[] = {
        {R"({})", zone, "absent"},
        {R"({"timezone": "Asia/Tokyo"})", zone, "Asia/Tokyo"},
        {R"({"timezone": null})", zone, "not a value"},
        {R"({"timezone": 9})", zone, "not a value"},
        {R"({"pomodoro_focus_duration": 50})", focus, "50"},
        {R"({"pomodoro_focus_duration": 50.0})", focus, "50"},
        {R"({"pomodoro_focus_duration": 50.5})", focus, "not a value"},
        {R"({"pomodoro_focus_duration": "50"})", focus, "not a value"},
        {R"({"pomodoro_nudge_dismissed": true})", nudge, "true"},
        {R"({"pomodoro_nudge_dismissed": 1})", nudge, "not a value"},
        {R"({"pomodoro_sound_extra_time": "bell"})", sound, "bell"},
        {R"({"pomodoro_sound_extra_time": ["bell"]})", sound, "not a value"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.read(parse_profile_changes(boost::json::parse(c.body).as_object())), c.expected)
            << c.body;
}

TEST(AccountsJson, SignUpBodiesAreReadFieldByField) {
    auto in = parse_signup(boost::json::parse(R"({"email": "a@b.co", "password": "p",
        "password_confirmation": "p", "turnstile_token": "t"})")
                               .as_object());
    // Some clients send the confirmation under its longer name.
    EXPECT_EQ(in.password_confirm, "p");
    // A field left out of the body reads as empty text and is not refused here.
    EXPECT_EQ(in.timezone, "");
    try {
        // Both fields have a wrong type, yet the expected answer names email alone: it is read
        // first, and its exception ends the parsing before password is looked at.
        parse_signup(boost::json::parse(R"({"email": 5, "password": 6})").as_object());
        FAIL() << "not refused";
    } catch (const ServiceError& e) {
        EXPECT_EQ(boost::json::value(e.body()),
                  boost::json::parse(R"({"email": ["Must be a string."]})"));
    }
}

class ProfileBodies : public DbFixture, public ::testing::Test {
protected:
    // Takes a body through both halves: the parser lets wrong types pass, and update_profile then
    // answers them with its messages.
    User patch(const std::string& body) {
        return update_profile(*db, user,
                              parse_profile_changes(boost::json::parse(body).as_object()),
                              at("2026-03-02T10:00:00Z"));
    }
    // Base classes are constructed before members, so the fixture's db is ready when this
    // initialiser adds the account. Each test gets a new fixture object and so its own user.
    std::int64_t user = add_user("ada@example.com");
};

TEST_F(ProfileBodies, AWrongFieldIsAnsweredWithItsRuleAndNothingIsChanged) {
    // Unlike sign-up, one answer gathers all the wrong fields of a body. A field within its rule
    // is left out of it: an extra break of 60 draws no message, while a short break of 61 is just
    // past its limit of 60. The last case tries a sound name of 65 characters.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"timezone": "Mars/Olympus", "use_areas": "yes"})",
         R"({"timezone": ["Unknown time zone."], "use_areas": ["Must be a boolean."]})"},
        {R"({"pomodoro_focus_duration": 0, "pomodoro_short_break_duration": 61,
             "pomodoro_sessions_before_long_break": 2.5, "pomodoro_extra_break_minutes": 60})",
         R"({"pomodoro_focus_duration": ["Must be a whole number from 1 to 120."],
             "pomodoro_short_break_duration": ["Must be a whole number from 1 to 60."],
             "pomodoro_sessions_before_long_break": ["Must be a whole number from 1 to 10."]})"},
        {R"({"pomodoro_sound_focus_end": "", "pomodoro_sound_break_end": 3,
             "pomodoro_enabled": null, "timezone": "Asia/Tokyo"})",
         R"({"pomodoro_enabled": ["Must be a boolean."],
             "pomodoro_sound_focus_end": ["Must be a sound name."],
             "pomodoro_sound_break_end": ["Must be a sound name."]})"},
        {R"({"pomodoro_sound_extra_time": ")" + std::string(65, 'a') + R"("})",
         R"({"pomodoro_sound_extra_time": ["Must be a sound name."]})"},
    };
    // Taken once, ahead of the loop, so every case is held against the record as it was before the
    // first refusal.
    auto before = boost::json::serialize(user_json(*find_user(*db, user)));
    for (auto& [body, errors] : cases) {
        try {
            patch(body);
            ADD_FAILURE() << "not refused: " << body;
        } catch (const ServiceError& e) {
            EXPECT_EQ(boost::json::value(e.body()), boost::json::parse(errors)) << body;
        }
        // Read back from the store rather than from the refused call. In the third case the valid
        // "Asia/Tokyo" must not have been saved while the fields beside it were refused.
        EXPECT_EQ(boost::json::serialize(user_json(*find_user(*db, user))), before) << body;
    }
}

TEST_F(ProfileBodies, TheGivenFieldsChangeAndTheOthersStay) {
    auto was = user_json(*find_user(*db, user));
    auto changed = user_json(patch(R"({"timezone": "Asia/Tokyo", "use_areas": false,
        "pomodoro_focus_duration": 120, "pomodoro_enabled": true,
        "pomodoro_sound_extra_time": "bell", "unknown_field": 1})"));
    // Starting from the earlier record and altering just the five known fields makes any other
    // change fail the comparison. The key unknown_field is neither refused nor echoed, and 120 is
    // the highest focus duration the rule admits.
    auto expected = was;
    expected["timezone"] = "Asia/Tokyo";
    expected["use_areas"] = false;
    expected["pomodoro_focus_duration"] = 120;
    expected["pomodoro_enabled"] = true;
    expected["pomodoro_sound_extra_time"] = "bell";
    EXPECT_EQ(changed, expected);
    // An empty body leaves each FieldChange absent, so the record must come back with the values
    // of the patch before it.
    EXPECT_EQ(user_json(patch("{}")), expected);
}

}  // namespace
}  // namespace orvella::test
