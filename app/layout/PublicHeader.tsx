import { useEffect, useState } from "react";
import { Link } from "react-router";
import { Menu, Moon, Sun, X } from "lucide-react";
import { Dialog } from "radix-ui";
import { useAuth } from "@front/core/session/useAuth";
import { Logo, WordMark } from "@front/ui/Logo";
import { cn } from "@front/ui/cn";
import { layer } from "@front/ui/layers";
import { useTheme } from "./ThemeProvider";

const signInClass =
  "inline-flex h-9 items-center rounded-md bg-gradient-to-r from-[#265df2] to-[#1d4ed8] px-4 text-sm font-medium text-white hover:opacity-90";
const signUpClass =
  "inline-flex h-9 items-center rounded-md bg-[#ffbe0b] px-4 text-sm font-medium text-[#111] hover:opacity-90";

function useWide(): boolean {
  const query = "(min-width: 768px)";
  const [wide, setWide] = useState(() =>
    typeof window.matchMedia === "function" ? window.matchMedia(query).matches : true,
  );
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const list = window.matchMedia(query);
    const onChange = () => setWide(list.matches);
    list.addEventListener?.("change", onChange);
    return () => list.removeEventListener?.("change", onChange);
  }, []);
  return wide;
}

/** The header of the public pages, shown only while nobody is signed in. */
export function PublicHeader() {
  const { isAuthenticated, isLoading } = useAuth();
  const { resolvedTheme, setTheme } = useTheme();
  const wide = useWide();
  const [menuOpen, setMenuOpen] = useState(false);

  useEffect(() => {
    if (!menuOpen) return;
    const previous = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = previous;
    };
  }, [menuOpen]);

  if (isAuthenticated) return null;
  const toggleTheme = () => setTheme(resolvedTheme === "dark" ? "light" : "dark");
  const ThemeIcon = resolvedTheme === "dark" ? Sun : Moon;

  if (isLoading) {
    return (
      <header data-slot="public-header" className="flex h-16 items-center justify-between border-b border-border px-4">
        <Link to="/" className="flex items-center gap-2">
          <WordMark />
        </Link>
        <div className="flex gap-2" aria-hidden>
          <span className="h-9 w-20 animate-pulse rounded-md bg-muted" />
          <span className="h-9 w-20 animate-pulse rounded-md bg-muted" />
        </div>
      </header>
    );
  }

  return (
    <header data-slot="public-header" className="flex h-16 items-center justify-between border-b border-border px-4">
      <Link to="/signin" className="flex items-center gap-2">
        <Logo />
        <span className="flex flex-col leading-tight">
          <WordMark />
          <span className="text-xs text-muted-foreground">Time Management Platform</span>
        </span>
      </Link>
      {wide ? (
        <nav className="flex items-center gap-2">
          <button type="button" aria-label="Theme" onClick={toggleTheme} className="rounded-md p-2 hover:bg-muted">
            <ThemeIcon className="size-5" />
          </button>
          <Link to="/signin" className={signInClass}>
            Sign In
          </Link>
          <Link to="/signup" className={signUpClass}>
            Sign Up
          </Link>
        </nav>
      ) : (
        // A modal dialog: Escape and the backdrop close it, focus stays inside and returns to the button.
        <Dialog.Root open={menuOpen} onOpenChange={setMenuOpen}>
          <Dialog.Trigger aria-label="Open menu" className="rounded-md p-2 hover:bg-muted">
            <Menu className="size-5" />
          </Dialog.Trigger>
          <Dialog.Portal>
            <Dialog.Overlay
              data-slot="menu-backdrop"
              className={cn(layer.overlay, "fixed inset-0 bg-black/40")}
              onClick={() => setMenuOpen(false)}
            />
            <Dialog.Content
              aria-describedby={undefined}
              className={cn(
                layer.overlay,
                "fixed inset-y-0 right-0 flex w-64 flex-col gap-3 bg-card p-4 text-card-foreground shadow-xl",
              )}
            >
              <div className="flex items-center justify-between">
                <Dialog.Title className="font-semibold">Menu</Dialog.Title>
                <Dialog.Close aria-label="Close menu" className="rounded-md p-1 hover:bg-muted">
                  <X className="size-5" />
                </Dialog.Close>
              </div>
              <button
                type="button"
                onClick={toggleTheme}
                className="flex items-center gap-2 rounded-md p-2 hover:bg-muted"
              >
                <ThemeIcon className="size-4" /> Theme
              </button>
              <Link to="/signin" className={signInClass} onClick={() => setMenuOpen(false)}>
                Sign In
              </Link>
              <Link to="/signup" className={signUpClass} onClick={() => setMenuOpen(false)}>
                Sign Up
              </Link>
            </Dialog.Content>
          </Dialog.Portal>
        </Dialog.Root>
      )}
    </header>
  );
}
