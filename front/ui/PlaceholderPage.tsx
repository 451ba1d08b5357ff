// A plain titled page for routes whose screens are not built yet.
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <main data-slot="placeholder-page" className="p-8">
      <h1 className="text-2xl font-semibold">{title}</h1>
    </main>
  );
}
