// Saves the running entry and offline segments so tracking survives restarts and lost connections.
// Every operation yields undefined on any failure: without a database tracking only changes the screen.

/* DO NOT CHANGE THESE WITHOUT ADDING MIGRATION LOGIC: devices keep journals across updates. */
export const JOURNAL_DB_NAME = "qz-offline";
export const JOURNAL_DB_VERSION = 1;
export const SEGMENTS_STORE = "segments";
export const META_STORE = "meta";

export const META_OFFLINE_SINCE = "offlineSince";
export const META_ACTIVE_SEGMENT = "activeSegment";

export interface ActivitySnapshot {
  name: string;
  icon: string | null;
  icon_color: string | null;
}

export interface OfflineSegment {
  client_id: string;
  user_id: number | null;
  activity_scoped_id: number;
  activity_snapshot: ActivitySnapshot;
  start_time: string;
  end_time: string | null;
  status: "pending";
  server_id: number | null;
  origin: "local";
}

export interface ActiveSegmentMirror {
  user_id: number | null;
  server_id: number | null;
  activity_scoped_id: number;
  activity_snapshot: ActivitySnapshot;
  start_time: string;
  today_start_time: string | null;
  origin: "server" | "local";
  mirrored_at: string;
}

interface MetaRecord {
  key: string;
  value: unknown;
}

function promisify<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

export class OfflineJournal {
  private dbPromise: Promise<IDBDatabase | null> | null = null;

  constructor(private readonly factory: () => IDBFactory | undefined = () => globalThis.indexedDB) {}

  /** Opens the database once for the page's life; null when it cannot be opened. */
  private open(): Promise<IDBDatabase | null> {
    if (!this.dbPromise) {
      this.dbPromise = new Promise((resolve) => {
        let factory: IDBFactory | undefined;
        try {
          factory = this.factory();
        } catch {
          factory = undefined;
        }
        if (!factory) return resolve(null);
        let request: IDBOpenDBRequest;
        try {
          request = factory.open(JOURNAL_DB_NAME, JOURNAL_DB_VERSION);
        } catch {
          return resolve(null);
        }
        request.onupgradeneeded = () => {
          const db = request.result;
          if (!db.objectStoreNames.contains(SEGMENTS_STORE)) {
            const segments = db.createObjectStore(SEGMENTS_STORE, { keyPath: "client_id" });
            segments.createIndex("status", "status", { unique: false });
            segments.createIndex("start_time", "start_time", { unique: false });
          }
          if (!db.objectStoreNames.contains(META_STORE)) {
            db.createObjectStore(META_STORE, { keyPath: "key" });
          }
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve(null);
        request.onblocked = () => resolve(null);
      });
    }
    return this.dbPromise;
  }

  private async run<T>(
    storeName: string,
    mode: IDBTransactionMode,
    action: (store: IDBObjectStore) => IDBRequest<T>,
  ): Promise<T | undefined> {
    try {
      const db = await this.open();
      if (!db) return undefined;
      const transaction = db.transaction(storeName, mode);
      const result = await promisify(action(transaction.objectStore(storeName)));
      if (mode === "readwrite") {
        await new Promise<void>((resolve, reject) => {
          transaction.oncomplete = () => resolve();
          transaction.onerror = () => reject(transaction.error);
          transaction.onabort = () => reject(transaction.error);
        });
      }
      return result;
    } catch {
      return undefined;
    }
  }

  async getMeta<T = unknown>(key: string): Promise<T | undefined> {
    const record = await this.run<MetaRecord | undefined>(META_STORE, "readonly", (s) => s.get(key));
    return record?.value as T | undefined;
  }

  async setMeta(key: string, value: unknown): Promise<void> {
    await this.run(META_STORE, "readwrite", (s) => s.put({ key, value }));
  }

  async deleteMeta(key: string): Promise<void> {
    await this.run(META_STORE, "readwrite", (s) => s.delete(key));
  }

  async putSegment(segment: OfflineSegment): Promise<void> {
    await this.run(SEGMENTS_STORE, "readwrite", (s) => s.put(segment));
  }

  async getAllSegments(): Promise<OfflineSegment[]> {
    return (await this.run<OfflineSegment[]>(SEGMENTS_STORE, "readonly", (s) => s.getAll())) ?? [];
  }

  async getPendingSegments(): Promise<OfflineSegment[]> {
    return (
      (await this.run<OfflineSegment[]>(SEGMENTS_STORE, "readonly", (s) => s.index("status").getAll("pending"))) ?? []
    );
  }

  async deleteSegment(clientId: string): Promise<void> {
    await this.run(SEGMENTS_STORE, "readwrite", (s) => s.delete(clientId));
  }

  async clearSegments(): Promise<void> {
    await this.run(SEGMENTS_STORE, "readwrite", (s) => s.clear());
  }

  async clearMeta(): Promise<void> {
    await this.run(META_STORE, "readwrite", (s) => s.clear());
  }
}

/** The journal shared by the page. */
export const offlineJournal = new OfflineJournal();

/** A new segment key: a random UUID, or a time-and-random fallback where that is missing. */
export function newClientId(): string {
  const uuid = globalThis.crypto?.randomUUID?.bind(globalThis.crypto);
  if (uuid) return uuid();
  return `seg-${Date.now()}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`;
}
