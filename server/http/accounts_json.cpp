/*
 * Turns request bodies into the domain's inputs, and the domain's records into JSON. Sign-up and
 * password bodies go through body_text, which throws at a field of the wrong type. Profile bodies
 * go through read_change instead, which notes that a key was there and keeps its value only if the
 * type fits, leaving the verdict to update_profile. On the way out the answers nest:
 * social_sign_in_json extends signed_in_json, which embeds user_json.
 */
#include "http/accounts_json.h"

#include <boost/json.hpp>

#include "http/sessions_json.h"
#include "util/json_util.h"
#include "util/time.h"

namespace orvella {

namespace {

void read_change(const json::object& body, std::string_view key, FieldChange<bool>& change) {
    auto* v = body.if_contains(key);
    // A key holding null counts as present too, since if_contains returns a pointer to that null.
    // Present without a value is how a wrong type travels on: {"use_areas": "yes"} gives present =
    // true and leaves value empty.
    change.present = v != nullptr;
    if (v && v->is_bool()) change.value = v->as_bool();
}

void read_change(const json::object& body, std::string_view key,
                 FieldChange<std::int64_t>& change) {
    auto* v = body.if_contains(key);
    change.present = v != nullptr;
    // The number is judged by its worth: 50 and 50.0 both give 50, while 50.5 and "50" leave the
    // value empty.
    if (v) change.value = as_whole(*v);
}

void read_change(const json::object& body, std::string_view key, FieldChange<std::string>& change) {
    auto* v = body.if_contains(key);
    change.present = v != nullptr;
    if (v && v->is_string()) change.value = std::string(v->as_string());
}

}  // namespace

std::string body_text(const json::object& body, std::string_view key) {
    return opt_string(body, key).value_or("");
}

SignupInput parse_signup(const json::object& body) {
    // Braced initialisers are evaluated left to right, which is what makes the first wrong field
    // in this order the one refused. The texts reach SignupInput by position, so the order has to
    // follow its declaration as well.
    SignupInput in{body_text(body, "email"),
                   body_text(body, "password"),
                   body_text(body, "password_confirm"),
                   body_text(body, "turnstile_token"),
                   body_text(body, "timezone"),
                   body_text(body, "registration_source")};
    // Some clients name the confirmation so.
    if (in.password_confirm.empty()) in.password_confirm = body_text(body, "password_confirmation");
    return in;
}

PasswordChangeInput parse_password_change(const json::object& body) {
    // Filled by position too: swapping two lines would still compile, as all three are strings.
    return PasswordChangeInput{body_text(body, "current_password"), body_text(body, "new_password"),
                               body_text(body, "new_password_confirm")};
}

ProfileChanges parse_profile_changes(const json::object& body) {
    ProfileChanges c;
    auto& p = c.pomodoro;
    read_change(body, "timezone", c.timezone);
    read_change(body, "use_areas", c.use_areas);
    read_change(body, "pomodoro_enabled", p.enabled);
    read_change(body, "pomodoro_focus_duration", p.focus_duration);
    read_change(body, "pomodoro_short_break_duration", p.short_break_duration);
    read_change(body, "pomodoro_long_break_duration", p.long_break_duration);
    read_change(body, "pomodoro_sessions_before_long_break", p.sessions_before_long_break);
    read_change(body, "pomodoro_auto_switch_mode", p.auto_switch_mode);
    read_change(body, "pomodoro_prompt_activity_switch", p.prompt_activity_switch);
    read_change(body, "pomodoro_extra_focus_minutes", p.extra_focus_minutes);
    read_change(body, "pomodoro_extra_break_minutes", p.extra_break_minutes);
    read_change(body, "pomodoro_sound_focus_end", p.sound_focus_end);
    read_change(body, "pomodoro_sound_break_end", p.sound_break_end);
    read_change(body, "pomodoro_sound_extra_time", p.sound_extra_time);
    read_change(body, "pomodoro_nudge_dismissed", p.nudge_dismissed);
    return c;
}

json::object user_json(const User& u) {
    json::object o;
    o["id"] = u.id;
    o["email"] = u.email;
    o["timezone"] = u.timezone;
    o["use_areas"] = u.use_areas;
    o["is_email_verified"] = u.is_email_verified;
    // Tells only whether a hash exists; the hash itself stays out of the answer.
    o["has_password"] = u.password_hash.has_value();
    auto& p = u.pomodoro;
    o["pomodoro_enabled"] = p.enabled;
    o["pomodoro_focus_duration"] = p.focus_duration;
    o["pomodoro_short_break_duration"] = p.short_break_duration;
    o["pomodoro_long_break_duration"] = p.long_break_duration;
    o["pomodoro_sessions_before_long_break"] = p.sessions_before_long_break;
    o["pomodoro_auto_switch_mode"] = p.auto_switch_mode;
    o["pomodoro_prompt_activity_switch"] = p.prompt_activity_switch;
    o["pomodoro_extra_focus_minutes"] = p.extra_focus_minutes;
    o["pomodoro_extra_break_minutes"] = p.extra_break_minutes;
    o["pomodoro_sound_focus_end"] = p.sound_focus_end;
    o["pomodoro_sound_break_end"] = p.sound_break_end;
    o["pomodoro_sound_extra_time"] = p.sound_extra_time;
    o["pomodoro_nudge_dismissed"] = p.nudge_dismissed;
    // A missing source is written as null, so the key is there for every user.
    o["registration_source"] = nullable(u.registration_source);
    o["date_joined"] = format_iso(u.created_at);
    return o;
}

json::object signed_in_json(const SignedIn& s) {
    return json::object{{"tokens", token_pair_json(s.tokens)}, {"user", user_json(s.user)}};
}

json::object social_sign_in_json(const SocialSignIn& s) {
    // Builds on the ordinary sign-in answer, so tokens and user keep the same shape however the
    // user signed in.
    auto o = signed_in_json(s.signed_in);
    auto& a = s.account;
    o["social_account"] = json::object{
        {"provider", a.provider}, {"uid", a.uid}, {"email", a.email}, {"name", a.name}};
    return o;
}

}  // namespace orvella
