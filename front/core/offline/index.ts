export * from "./OfflineJournal";
export * from "./SyncStatus";
export * from "./networkFailure";
export * from "./tracking";
export * from "./offlineTexts";
export { OfflineNotice, OfflineStatusLine, OnlineOnly, type OfflineFeature } from "./OfflineNotice";
