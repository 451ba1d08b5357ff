// The device's zone name as the service is given it, and the week start from the device language.
// Both rules live in the core, which sign-in needs before any statistics code loads.
export { deviceTimeZone, normalizeTimeZoneName } from "@front/core/time/deviceTimeZone";
export { weekStartDay, weekStartDayFor } from "@front/core/time/weekStart";
