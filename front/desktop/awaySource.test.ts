import { describe, expect, it } from "vitest";
import { keysText, parseKeyAnswer } from "./awaySource";

describe("parseKeyAnswer", () => {
  it.each([
    [
      "the portal's keys",
      { mode: "portal", portal: "bound", triggers: { toggle: "Ctrl+Alt+T", show: 7 } },
      { mode: "portal", portal: "bound", triggers: { toggle: "Ctrl+Alt+T" } },
    ],
    [
      "X11 grabs with a failed one",
      { mode: "x11", portal: "absent", show_error: "taken", toggle_error: "" },
      { mode: "x11", portal: "absent", showError: "taken" },
    ],
    ["an unknown mode and state", { mode: "wayland", portal: "maybe", triggers: {} }, { mode: "none" }],
    ["no answer at all", null, { mode: "none" }],
  ])("%s", (_, answer, expected) => {
    expect(parseKeyAnswer(answer)).toEqual(expected);
  });
});

describe("keysText", () => {
  it.each([
    [undefined, "Keys that work anywhere: looking…"],
    [
      { mode: "portal", triggers: { toggle: "Ctrl+Alt+T" } },
      "Keys that work anywhere: held by the desktop's shortcut portal: Toggle tracking (Ctrl+Alt+T), Show Orvella. Change the keys in the desktop's settings.",
    ],
    [{ mode: "x11", portal: "looking" }, "Keys that work anywhere: grabbed by Orvella (X11)."],
    [
      { mode: "x11", portal: "refused" },
      "Keys that work anywhere: grabbed by Orvella (X11). The desktop's shortcut portal was refused.",
    ],
    [
      { mode: "none", portal: "refused" },
      "The desktop's shortcut portal was refused, and this desktop lets no program grab keys: bind the commands below.",
    ],
    [{ mode: "none", portal: "looking" }, "Keys that work anywhere: looking…"],
    [
      { mode: "none", portal: "absent" },
      "This desktop offers no shortcut portal and lets no program grab keys: bind the commands below.",
    ],
  ] as const)("%j", (keys, text) => {
    expect(keysText(keys)).toBe(text);
  });
});
