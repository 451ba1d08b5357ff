import { render, waitFor } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { ActivityIcon, type IconPlace } from "./ActivityIcon";
import { loadGlyphs } from "./glyphLoader";

describe("ActivityIcon", () => {
  it("keeps the glyph's box while the icon set loads, then draws it in the colour", async () => {
    const { container } = render(<ActivityIcon icon="icon:running" color="#ef4444" place="tree" />);
    const box = container.querySelector<HTMLElement>("[data-slot=icon-glyph]")!;
    expect(box.style.width).toBe("20px");
    expect(box.style.height).toBe("20px");
    const svg = await waitFor(() => {
      const found = container.querySelector("svg");
      expect(found).not.toBeNull();
      return found!;
    });
    expect(svg.getAttribute("width")).toBe("20");
    expect(svg.getAttribute("color")).toBe("#ef4444");
  });

  describe("with the glyphs loaded", () => {
    beforeAll(() => loadGlyphs());

    it.each<[IconPlace, string | null, string]>([
      ["timeline", null, "#374151"],
      ["selector", "", "#374151"],
      ["list", null, "currentColor"],
      ["tile", "#10b981", "#10b981"],
    ])("colours a %s vector icon given %j with %s", (place, color, expected) => {
      const { container } = render(<ActivityIcon icon="icon:coffee" color={color} place={place} />);
      expect(container.querySelector("svg")!.getAttribute("color")).toBe(expected);
    });

    it("draws an unknown icon name as its text", () => {
      const { container } = render(<ActivityIcon icon="icon:unicorn" place="list" />);
      expect(container.textContent).toBe("icon:unicorn");
      expect(container.querySelector("svg")).toBeNull();
    });
  });

  it("draws country flags through the flag classes and special flags as text", () => {
    const { container } = render(
      <>
        <ActivityIcon icon="🇺🇦" place="tile" size={48} />
        <ActivityIcon icon="🏳️‍🌈" place="list" />
      </>,
    );
    const flag = container.querySelector<HTMLElement>("[data-slot=activity-flag]")!;
    expect([...flag.classList]).toEqual(expect.arrayContaining(["fi", "fi-ua"]));
    expect(flag.style.fontSize).toBe("48px");
    expect(container.querySelector("[data-slot=activity-emoji]")!.textContent).toBe("🏳️‍🌈");
  });

  it.each<[IconPlace, string]>([
    ["tile", "36px"],
    ["selector", "20px"],
  ])("shrinks emoji on a %s", (place, fontSize) => {
    const { container } = render(<ActivityIcon icon="🏃" place={place} size={place === "tile" ? 48 : 22} />);
    expect(container.querySelector<HTMLElement>("[data-slot=activity-emoji]")!.style.fontSize).toBe(fontSize);
  });

  it.each<[IconPlace, "empty" | "svg" | "dot"]>([
    ["list", "empty"],
    ["tree", "dot"],
    ["tile", "dot"],
    ["form", "svg"],
    ["timeline", "svg"],
    ["selector", "svg"],
  ])("draws the %s fallback when there is no icon", (place, expected) => {
    const { container } = render(<ActivityIcon icon={null} place={place} />);
    if (expected === "empty") expect(container.innerHTML).toBe("");
    else if (expected === "svg") expect(container.querySelector("svg")).not.toBeNull();
    else expect(container.querySelector(".rounded-full")).not.toBeNull();
  });
});
