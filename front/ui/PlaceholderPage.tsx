// A plain titled page for routes whose screens are not built yet.
import { PageFrame } from "./PageFrame";
import { PageTitle } from "./PageTitle";

export function PlaceholderPage({ title }: { title: string }) {
  return (
    <PageFrame>
      <div data-slot="placeholder-page">
        <PageTitle title={title} />
      </div>
    </PageFrame>
  );
}
