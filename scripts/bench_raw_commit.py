"""The disk's floor for a durable write under load (not a test).

  bench_raw_commit.py DIR RATE SECONDS

Makes the write a switch makes (finish the running row, insert the new one) on the service's table
and indexes, WAL, synchronous=FULL, at a fixed rate of RATE writes per second for SECONDS, from one
thread, grouped as the service groups them: whenever the last commit returns, every write that has
come due since goes into one transaction, whose commit writes and syncs the log. Each write's time
counts from when it was due until the commit holding it returned, like the service's fixed-rate
runs. Prints "p50ms p99ms maxms" of those times and the mean writes per commit.
"""
import os
import sqlite3
import sys
import time


def main(folder, rate, seconds):
    db = sqlite3.connect(os.path.join(folder, "raw.db"), isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=FULL")
    db.executescript("""
        CREATE TABLE time_entries (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
          activity_id INTEGER NOT NULL, start_ms INTEGER NOT NULL, end_ms INTEGER,
          created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
        CREATE INDEX time_entries_user_start ON time_entries(user_id, start_ms);
        CREATE INDEX time_entries_activity ON time_entries(activity_id);
        CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE end_ms IS NULL;
        CREATE INDEX time_entries_user_span ON time_entries(user_id, start_ms, id, end_ms, activity_id);
        INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at)
          VALUES (1, 1, 0, 0, 0);
    """)
    waits, commits = [], 0
    count = int(rate * seconds)
    start = time.perf_counter()
    done = 0  # writes committed so far; write i (from 1) is due at start + i / rate
    while done < count:
        now = time.perf_counter()
        due = min(count, int((now - start) * rate))
        if due == done:
            time.sleep(start + (done + 1) / rate - now)
            continue
        db.execute("BEGIN IMMEDIATE")
        for i in range(done + 1, due + 1):
            db.execute("UPDATE time_entries SET end_ms=?, updated_at=? WHERE user_id=1 AND end_ms IS NULL",
                       (i, i))
            db.execute("INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at)"
                       " VALUES (1, ?, ?, ?, ?)", (i % 2 + 1, i, i, i))
        db.execute("COMMIT")
        t1 = time.perf_counter()
        waits.extend((t1 - (start + i / rate)) * 1000 for i in range(done + 1, due + 1))
        commits += 1
        done = due
    waits.sort()
    pick = lambda xs, q: xs[min(len(xs) - 1, int(len(xs) * q))]
    print(f"{pick(waits, 0.5):.2f}ms {pick(waits, 0.99):.2f}ms {waits[-1]:.2f}ms "
          f"{len(waits) / max(1, commits):.1f}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]))
