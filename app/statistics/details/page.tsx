import { PlaceholderPage } from "@front/ui/PlaceholderPage";

export default function Page() {
  return <PlaceholderPage title="Statistics details" />;
}
