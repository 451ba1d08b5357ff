import { describe, expect, it } from "vitest";
import { type PhaseView, phaseEndNotice } from "./phaseEnd";

const focus: PhaseView = { isActive: true, phase: "focus", sessionNumber: 1, pendingTransition: null };
const focusOver = { title: "Focus time is over", body: "Time for a break." };

describe("phaseEndNotice", () => {
  it.each([
    ["focus ends and waits for the switch", focus, { ...focus, pendingTransition: "short_break" }, focusOver],
    ["focus moves on to a break by itself", focus, { ...focus, phase: "short_break" }, focusOver],
    [
      "a break moves on to focus",
      { ...focus, phase: "long_break" },
      { ...focus, sessionNumber: 2 },
      { title: "Break is over", body: "Time to focus again." },
    ],
    // Confirming the waiting transition is the user at the window, not a second end.
    [
      "the confirmed transition",
      { ...focus, pendingTransition: "short_break" },
      { ...focus, phase: "short_break" },
      null,
    ],
    ["a tick", focus, { ...focus }, null],
    ["the session is switched off", focus, { ...focus, isActive: false, phase: "short_break" }, null],
    ["a session that starts", { ...focus, isActive: false }, focus, null],
  ] as const)("%s", (_, before, after, notice) => {
    expect(phaseEndNotice(before, after)).toEqual(notice);
  });
});
