import { describe, expect, it } from "vitest";
import { composeWidgetSvg, readGlyphDrawing, renderIconBitmap, widgetPadding } from "./renderIconBitmap";

describe("icon bitmaps", () => {
  it.each([
    [96, 5],
    [48, 2],
    [10, 1],
    [200, 10],
  ])("pads a %i px bitmap by %i px", (size, padding) => {
    expect(widgetPadding(size)).toBe(padding);
  });

  it("places the glyph in the padded square, painted in the colour", () => {
    const svg = composeWidgetSvg(
      {
        viewBox: null,
        attributes: { fill: "currentColor", stroke: "currentColor", width: "1em" },
        inner: '<path d="M0 0h24v24H0z" stroke="currentColor"/>',
      },
      "#10b981",
      96,
    );
    expect(svg).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">' +
        '<svg x="5" y="5" width="86" height="86" viewBox="0 0 24 24" fill="#10b981" stroke="#10b981">' +
        '<path d="M0 0h24v24H0z" stroke="#10b981"/></svg></svg>',
    );
  });

  it("reads a glyph's view box and drawing", async () => {
    const drawing = await readGlyphDrawing("coffee");
    expect(drawing!.viewBox).toMatch(/^0 0 \d+ \d+$/);
    expect(drawing!.inner).toContain("<path");
    expect(drawing!.attributes.fill).toBe("currentColor");
  });

  it("yields none for an unknown icon name and for no icon, and keeps the answer", async () => {
    const first = renderIconBitmap("icon:nosuchicon", "#ef4444");
    expect(renderIconBitmap("icon:nosuchicon", "#ef4444")).toBe(first);
    expect(await first).toBeNull();
    expect(await renderIconBitmap("")).toBeNull();
  });
});
