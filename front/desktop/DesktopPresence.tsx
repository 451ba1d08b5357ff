// Everything the app does on the desktop around the page, in one chunk of its own: it renders
// nothing, so the first paint need not wait for it.
import { AppCommandListener } from "./AppCommandListener";
import { AwayWatcher } from "./AwayWatcher";
import { KeyBinder } from "./KeyBinder";
import { PhaseEndNotifier } from "./PhaseEndNotifier";
import { TrayPublisher } from "./TrayPublisher";

export default function DesktopPresence() {
  return (
    <>
      <AppCommandListener />
      <AwayWatcher />
      <TrayPublisher />
      <PhaseEndNotifier />
      <KeyBinder />
    </>
  );
}
