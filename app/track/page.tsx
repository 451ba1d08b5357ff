// "/track": the main screen, where one tap starts, switches or stops an activity.
import { TrackingPage } from "@front/tracking/page/TrackingPage";

export default TrackingPage;
