export * from "./OfflineJournal";
export * from "./SyncStatus";
export * from "./networkFailure";
export * from "./tracking";
export * from "./offlineTexts";
