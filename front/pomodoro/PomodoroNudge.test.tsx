import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthProvider } from "@front/accounts/session/AuthProvider";
import { PomodoroNudge } from "./PomodoroNudge";

const USER = { id: 7, email: "a@b.c", timezone: "UTC", pomodoro_enabled: false, pomodoro_nudge_dismissed: false };
let patches: unknown[];
let patchFails: boolean;

function jwt(): string {
  const part = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "");
  return `${part({ alg: "HS256" })}.${part({ exp: Math.floor(Date.now() / 1000) + 3600 })}.sig`;
}

beforeEach(() => {
  patches = [];
  patchFails = false;
  localStorage.setItem("access_token", jwt());
  localStorage.setItem("refresh_token", "r");
  localStorage.setItem("user_data", JSON.stringify(USER));
  vi.stubGlobal("fetch", async (url: string, init: RequestInit = {}) => {
    if (init.method === "PATCH") {
      patches.push(JSON.parse(String(init.body)));
      if (patchFails) return new Response(JSON.stringify({ detail: "nope" }), { status: 500 });
      return new Response(JSON.stringify({ user: { ...USER, pomodoro_nudge_dismissed: true } }), { status: 200 });
    }
    return new Response(JSON.stringify({ user: USER }), { status: 200 });
  });
});

function mount() {
  render(
    <MemoryRouter>
      <AuthProvider>
        <PomodoroNudge />
      </AuthProvider>
    </MemoryRouter>,
  );
}

describe("PomodoroNudge", () => {
  it.each([
    { key: "pomodoroNudge.trackingCount.7", value: "5", shown: true },
    { key: "pomodoroNudge.trackingCount.7", value: "4", shown: false },
    { key: "pomodoroNudge.trackingCount.7", value: "abc", shown: false },
    { key: "pomodoroNudge.trackingCount.8", value: "9", shown: false },
    { key: "pomodoroNudge.trackingCount", value: "9", shown: false },
  ])("with $key = $value the card is shown: $shown", async ({ key, value, shown }) => {
    localStorage.setItem(key, value);
    mount();
    if (shown) await screen.findByRole("region", { name: "Pomodoro suggestion" });
    else {
      await new Promise((r) => setTimeout(r, 50));
      expect(screen.queryByRole("region", { name: "Pomodoro suggestion" })).toBeNull();
    }
  });

  it("dismisses through the profile and stays when that fails", async () => {
    localStorage.setItem("pomodoroNudge.trackingCount.7", "6");
    vi.spyOn(console, "error").mockImplementation(() => {});
    patchFails = true;
    mount();
    const card = await screen.findByRole("region", { name: "Pomodoro suggestion" });
    expect(card.querySelector("a")?.getAttribute("href")).toBe("/settings/pomodoro");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    await vi.waitFor(() =>
      expect(console.error).toHaveBeenCalledWith("Failed to dismiss Pomodoro nudge:", expect.anything()),
    );
    expect(screen.getByRole("region", { name: "Pomodoro suggestion" })).toBeTruthy();
    patchFails = false;
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    await vi.waitFor(() => expect(screen.queryByRole("region", { name: "Pomodoro suggestion" })).toBeNull());
    expect(patches).toEqual([{ pomodoro_nudge_dismissed: true }, { pomodoro_nudge_dismissed: true }]);
  });
});
