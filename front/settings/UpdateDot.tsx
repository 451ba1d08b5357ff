// The sidebar's "update available" dot; shows nothing until the desktop update check lands.
export function UpdateDot() {
  return null;
}
