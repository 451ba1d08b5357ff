// Limits on guessing: failed sign-ins, reset links and provider codes, and requests that send a
// mail, counted per account (or mailbox) and per client address. After the free attempts each
// next one must wait, the wait doubling per attempt up to a cap, so the owner is slowed down for
// a few minutes at most and never locked out. The counts live in the store, so every instance
// on a shared database sees the same ones.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"
#include "util/time.h"

namespace orvella {

class Db;

// What is counted; each has a tally of its own.
enum class LimitScope {
    SignInAccount,
    SignInAddress,
    ForgotPasswordAccount,
    ForgotPasswordAddress,
    ResendVerificationAccount,
    ResendVerificationAddress,
    ResetPasswordAddress,
    SocialSignInAddress,
};

struct LimitSchedule {
    int free_attempts = 5;  // per account or mailbox
    int free_attempts_per_address = 20;
    Millis first_delay = 1000;
    Millis max_delay = 300000;
};

struct LimitKey {
    LimitScope scope;
    std::string subject;  // an e-mail address (matched without regard to case) or a client address
};

// The key of an account or mailbox by its address, as sign-in matches it.
LimitKey account_key(LimitScope scope, const std::string& email);

// How long after the last of `attempts` counted attempts the next one may come.
Millis attempt_delay(const LimitSchedule& schedule, int free_attempts, std::int64_t attempts);

// "Too many attempts. Try again in 2 minutes.", for a wait in milliseconds.
std::string try_again_message(Millis wait);

// Attempts that passed the check and are not counted in the store yet (this process's requests
// still on their way), so that a burst of parallel attempts cannot all pass the check before the
// first of them is counted. Released once the attempt is counted (or at the latest when the
// request is gone).
class PendingAttempts {
public:
    explicit PendingAttempts(std::vector<std::string> ids) : m_ids(std::move(ids)) {}
    ~PendingAttempts() { release(); }
    PendingAttempts(const PendingAttempts&) = delete;
    void release();

private:
    std::vector<std::string> m_ids;
};
using PendingHold = std::shared_ptr<PendingAttempts>;

struct AttemptCheck {
    PendingHold hold;
    // Whether any of the keys holds counted attempts (a success clears an account's).
    bool had_attempts = false;
};

// Raises 429 (Retry-After, and the wait in words) when any key must still wait; otherwise marks
// the attempt as on its way. A refused attempt is not counted, so retrying while refused does not
// make the wait longer. Call under the store lock.
AttemptCheck check_attempts(Db& db, const LimitSchedule& schedule,
                            const std::vector<LimitKey>& keys, Millis now);

// Counts one attempt for each key and releases its hold. Counts are forgotten a day after their
// last attempt.
void count_attempt(Db& db, const std::vector<LimitKey>& keys, Millis now,
                   const PendingHold& hold = {});
// Forgets the key's attempts (a successful sign-in clears its account's).
void clear_attempts(Db& db, const LimitKey& key);

// Runs `attempt` in a savepoint of its own. When it raises a 400, whatever it changed is undone,
// the failure is counted for the keys and the error is answered, so the caller can reply with it
// and still keep the count. The hold is released either way.
std::optional<ServiceError> count_failures(Db& db, const std::vector<LimitKey>& keys, Millis now,
                                           const PendingHold& hold,
                                           const std::function<void()>& attempt);

}  // namespace orvella
