"""The disk's floor for a durable write (not a test).

  bench_raw_commit.py DIR RATE SECONDS

Makes the write a switch makes (finish the running row, insert the new one) in one transaction on
the service's table and indexes, WAL, synchronous=FULL, so each commit writes and syncs the log, at
a fixed rate of RATE commits per second from one thread. Prints "p50ms p99ms maxms" of each
commit's own time (from its start until the sync returned) and "p50ms p99ms" counted from when it
was due, like the service's fixed-rate runs; a rate above what one writer can sync shows up in the
second pair only; it stops after SECONDS either way.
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
        INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at)
          VALUES (1, 1, 0, 0, 0);
    """)
    own, due_waits = [], []
    count = int(rate * seconds)
    start = time.perf_counter()
    for i in range(1, count + 1):
        due = start + i / rate
        now = time.perf_counter()
        if now - start > seconds:
            break  # a disk slower than the rate: what was measured so far
        if now < due:
            time.sleep(due - now)
        t0 = time.perf_counter()
        db.execute("BEGIN IMMEDIATE")
        db.execute("UPDATE time_entries SET end_ms=?, updated_at=? WHERE user_id=1 AND end_ms IS NULL",
                   (i, i))
        db.execute("INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at)"
                   " VALUES (1, ?, ?, ?, ?)", (i % 2 + 1, i, i, i))
        db.execute("COMMIT")
        t1 = time.perf_counter()
        own.append((t1 - t0) * 1000)
        due_waits.append((t1 - due) * 1000)
    own.sort()
    due_waits.sort()
    pick = lambda xs, q: xs[min(len(xs) - 1, int(len(xs) * q))]
    print(f"{pick(own, 0.5):.2f}ms {pick(own, 0.99):.2f}ms {own[-1]:.2f}ms "
          f"{pick(due_waits, 0.5):.2f}ms {pick(due_waits, 0.99):.2f}ms")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]))
