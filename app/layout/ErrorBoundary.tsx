import { Component, type ErrorInfo, type ReactNode } from "react";
import { TriangleAlert } from "lucide-react";
import { Button } from "@front/ui/button";
import { tokenStore } from "@front/core/stores/TokenStore";

interface State {
  failed: boolean;
}

/** Replaces the page by an error screen when rendering fails; its button clears the session. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("ErrorBoundary caught an error:", error, info);
  }

  private signInAgain = () => {
    tokenStore.clearTokens();
    window.location.assign("/signin");
  };

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex min-h-screen items-center justify-center bg-background p-6">
        <div className="w-full max-w-sm space-y-4 text-center">
          <TriangleAlert className="mx-auto size-12 text-destructive" aria-hidden />
          <h1 className="text-xl font-semibold">Something went wrong</h1>
          <p className="text-sm text-muted-foreground">An unexpected error occurred. Please try signing in again.</p>
          <Button className="w-full" onClick={this.signInAgain}>
            Sign In
          </Button>
        </div>
      </div>
    );
  }
}
