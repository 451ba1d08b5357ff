/*
 * Slows repeated attempts by adding up two tallies for each key: the counts in the store, and a
 * map in this process of attempts that passed the check but are not counted yet. check_attempts
 * reads both, raises when a key must still wait and otherwise answers a hold that keeps the
 * attempt in the map. count_attempt writes the store first and then releases the hold, so an
 * attempt is never missing from both. count_failures ties the two to a piece of work, counting its
 * failure after the work's own changes are undone.
 */
#include "domain/accounts_limits.h"

#include <mutex>
#include <unordered_map>

#include "domain/accounts.h"
#include "domain/accounts_store.h"
#include "store/db.h"
#include "util/crypto.h"

namespace orvella {

namespace {

constexpr Millis kForgetAfter = 24LL * 3600 * 1000;

// These names are part of the stored rows and of the pending ids, so renaming one starts that
// scope's counts afresh.
const char* scope_name(LimitScope scope) {
    switch (scope) {
        case LimitScope::SignInAccount:
            return "sign-in:account";
        case LimitScope::SignInAddress:
            return "sign-in:address";
        case LimitScope::ForgotPasswordAccount:
            return "forgot-password:account";
        case LimitScope::ForgotPasswordAddress:
            return "forgot-password:address";
        case LimitScope::ResendVerificationAccount:
            return "resend-verification:account";
        case LimitScope::ResendVerificationAddress:
            return "resend-verification:address";
        case LimitScope::ResetPasswordAddress:
            return "reset-password:address";
        case LimitScope::SocialSignInAddress:
            return "social-sign-in:address";
    }
    return "unknown";
}

// Names the account scopes, so a scope added to LimitScope gets the per-address allowance unless
// it is listed here.
bool is_address_scope(LimitScope scope) {
    return scope != LimitScope::SignInAccount && scope != LimitScope::ForgotPasswordAccount &&
           scope != LimitScope::ResendVerificationAccount;
}

// Subjects are stored hashed: the store keeps no list of the addresses someone tried, and a
// subject of any length takes one short key.
std::string subject_hash(const LimitKey& key) { return sha256_hex(key.subject); }

// Built from the same scope and hash as the store's row, so both tallies speak of the same key.
std::string pending_id(const LimitKey& key) {
    return std::string(scope_name(key.scope)) + ":" + subject_hash(key);
}

// Guards g_pending, which requests on several threads share. An id without attempts on their way
// has no entry.
std::mutex g_pending_mutex;
std::unordered_map<std::string, int> g_pending;

int pending_count(const std::string& id) {
    std::lock_guard lock(g_pending_mutex);
    auto it = g_pending.find(id);
    return it == g_pending.end() ? 0 : it->second;
}

PendingHold hold_pending(std::vector<std::string> ids) {
    std::lock_guard lock(g_pending_mutex);
    for (auto& id : ids) ++g_pending[id];
    return std::make_shared<PendingAttempts>(std::move(ids));
}

ServiceError too_many_attempts(Millis wait) {
    auto error = detail_error(ErrorKind::TooManyRequests, try_again_message(wait));
    // Rounded up to whole seconds, 1500 ms giving 2, so that a client which waits this long does
    // not come back too early.
    error.set_retry_after(int((wait + 999) / 1000));
    return error;
}

}  // namespace

// Emptying m_ids makes a second call do nothing, which the destructor relies on after
// count_attempt has already released the hold.
void PendingAttempts::release() {
    std::lock_guard lock(g_pending_mutex);
    for (auto& id : m_ids) {
        auto it = g_pending.find(id);
        if (it != g_pending.end() && --it->second <= 0) g_pending.erase(it);
    }
    m_ids.clear();
}

LimitKey account_key(LimitScope scope, const std::string& email) {
    return LimitKey{scope, email_key(email)};
}

Millis attempt_delay(const LimitSchedule& schedule, int free_attempts, std::int64_t attempts) {
    if (attempts < free_attempts) return 0;
    Millis delay = schedule.first_delay;
    // Stops at the cap, so a huge count neither overflows nor loops for long. With 5 free
    // attempts, 1000 ms and a cap of 300000, attempt counts of 5, 8 and 14 give 1000, 8000 and
    // 300000.
    for (std::int64_t i = free_attempts; i < attempts && delay < schedule.max_delay; ++i)
        delay *= 2;
    return std::min(delay, schedule.max_delay);
}

std::string try_again_message(Millis wait) {
    auto plural = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    // Each unit is rounded up from the one below: 61000 ms is 61 seconds and so 2 minutes.
    std::int64_t seconds = std::max<std::int64_t>(1, (wait + 999) / 1000);
    std::int64_t minutes = (seconds + 59) / 60;
    std::string when = seconds < 60   ? plural(seconds, "second")
                       : minutes < 60 ? plural(minutes, "minute")
                                      : plural((minutes + 59) / 60, "hour");
    return "Too many attempts. Try again in " + when + ".";
}

AttemptCheck check_attempts(Db& db, const LimitSchedule& schedule,
                            const std::vector<LimitKey>& keys, Millis now) {
    AttemptCheck out;
    Millis wait = 0;
    std::vector<std::string> ids;
    for (auto& key : keys) {
        std::string id = pending_id(key);
        auto row = attempt_count(db, scope_name(key.scope), subject_hash(key), now - kForgetAfter);
        std::int64_t attempts = row ? row->attempts : 0;
        out.had_attempts = out.had_attempts || attempts > 0;
        // Attempts still on their way count as made just now.
        int pending = pending_count(id);
        int free = is_address_scope(key.scope) ? schedule.free_attempts_per_address
                                               : schedule.free_attempts;
        // With an attempt on its way the wait runs from now, even when the stored row is older.
        Millis since = pending > 0 ? now : row ? row->last_at : now;
        Millis until = since + attempt_delay(schedule, free, attempts + pending);
        wait = std::max(wait, until - now);
        ids.push_back(std::move(id));
    }
    // Raised before a hold exists, so a refusal leaves neither tally changed.
    if (wait > 0) throw too_many_attempts(wait);
    out.hold = hold_pending(std::move(ids));
    return out;
}

void count_attempt(Db& db, const std::vector<LimitKey>& keys, Millis now, const PendingHold& hold) {
    // Goes first so that a row past its day is deleted and the attempt starts again at 1, instead
    // of adding to the old count.
    forget_attempts(db, now - kForgetAfter);
    for (auto& key : keys) add_attempt(db, scope_name(key.scope), subject_hash(key), now);
    // Checks run under the store lock, which the write batch holds until it commits: from here
    // on they see the count instead.
    if (hold) hold->release();
}

void clear_attempts(Db& db, const LimitKey& key) {
    clear_attempt_count(db, scope_name(key.scope), subject_hash(key));
}

std::optional<ServiceError> count_failures(Db& db, const std::vector<LimitKey>& keys, Millis now,
                                           const PendingHold& hold,
                                           const std::function<void()>& attempt) {
    try {
        Transaction tx(db);
        attempt();
        tx.commit();
        if (hold) hold->release();
        return std::nullopt;
    } catch (const ServiceError& e) {
        // Other kinds of error are not counted; their hold lasts until its last owner drops it.
        if (e.kind() != ErrorKind::Invalid) throw;
        // The transaction ended when the exception left the try block, so this count is not undone
        // with it.
        count_attempt(db, keys, now, hold);
        return e;
    }
}

}  // namespace orvella
