export function NotFound() {
  return (
    <main className="flex min-h-screen items-center justify-center">
      <h1 className="text-lg">404: This page could not be found.</h1>
    </main>
  );
}
