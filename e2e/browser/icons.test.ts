// Activity icons in a real browser: the picker inside the activity form with its bilingual search,
// lazily loaded glyphs and flag images, keyboard and accessibility in both themes, and the bitmap
// geometry as Chromium's rasteriser draws it.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { composeWidgetSvg } from "../../front/catalogue/icons/renderIconBitmap";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { ActivitiesSettingsPage } from "./pages/CataloguePages";
import { IconPickerPanel } from "./pages/IconPickerPanel";

const suite = useSuite();
const shots = process.env.ORVELLA_SCREENSHOTS;

/** Signs a new user in on the activities page and opens the add form's icon picker. */
async function pickerInNewForm(options: Parameters<typeof suite.page>[0] = {}) {
  const user = await suite.api.createUser();
  await suite.api.call(user.access, "POST", "areas/", { name: "Health", color: null });
  await suite.api.createActivity(user.access, "Reading");
  const page = await suite.page({ width: 1100, height: 900, ...options });
  await openSignedIn(page, user, "/settings/activities");
  const activities = new ActivitiesSettingsPage(page);
  await activities.addButton.click();
  await activities.form.waitFor();
  const picker = new IconPickerPanel(page);
  await picker.openFrom(activities.form);
  return { page, form: activities.form, picker };
}

describe("icon picker in the activity form", () => {
  it("finds a vector icon by a Russian word, saves it in a colour, then takes a flag", async () => {
    const { form, picker } = await pickerInNewForm();
    await picker.tab("Icons").click();
    await picker.searchFor("бег");
    await expect.poll(() => picker.root.getByRole("listbox", { name: "Icons" }).getByRole("option").count()).toBe(2);
    await picker.icon("running").click();
    await picker.colour("#ef4444").click();
    await picker.save.click();

    const glyph = form.locator("[data-slot=icon-glyph][data-icon=running] svg");
    await glyph.waitFor();
    expect(await glyph.evaluate((svg) => getComputedStyle(svg).color)).toBe("rgb(239, 68, 68)");

    await picker.openFrom(form);
    await picker.searchFor("ukraine");
    await picker.emoji("🇺🇦").click();
    const flag = form.locator("[data-slot=activity-flag].fi-ua");
    await flag.waitFor();
    // The flag stylesheet arrives lazily; then the box shows a 4:3 image.
    await expect.poll(() => flag.evaluate((el) => getComputedStyle(el).backgroundImage)).toMatch(/^url\(.*\)$/);
    const box = (await flag.boundingBox())!;
    expect(box.height).toBeGreaterThan(0);
    expect(box.width / box.height).toBeCloseTo(4 / 3, 1);
  }, 120_000);

  it.each(["light", "dark"] as const)(
    "is keyboard usable and accessible in the %s theme",
    async (theme) => {
      const { page, picker } = await pickerInNewForm({ colorScheme: theme });
      await picker.tab("Icons").click();
      await picker.icon("running").waitFor();
      expect(await seriousAxeViolations(page, "[data-slot=icon-picker]")).toEqual([]);

      // Arrows move between the cells of a category; the focused cell shows a ring.
      await picker.icon("running").focus();
      await page.keyboard.press("ArrowRight");
      expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Biking");
      const ring = await page.evaluate(() => getComputedStyle(document.activeElement!).boxShadow);
      expect(ring).not.toBe("none");
      await page.keyboard.press("Enter");
      expect(await picker.icon("biking").getAttribute("aria-selected")).toBe("true");

      if (shots) {
        mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: path.join(shots, `app-picker-icons-${theme}.png`) });
      }
      await picker.tab("Emojis").click();
      await picker.searchFor("flag");
      await picker.root.getByText(/^\+\d+ more emojis$/).waitFor();
      expect(await seriousAxeViolations(page, "[data-slot=icon-picker]")).toEqual([]);
      if (shots) await page.screenshot({ path: path.join(shots, `app-picker-search-${theme}.png`) });
      // Two accessibility scans of a few hundred cells take a while on a busy machine.
    },
    120_000,
  );
});

describe("icon bitmaps", () => {
  it("leave a transparent margin of 5 px around a 96 px glyph", async () => {
    const page = await suite.page();
    await page.goto("/signin");
    const square = { viewBox: "0 0 24 24", attributes: { fill: "currentColor" }, inner: '<path d="M0 0h24v24H0z"/>' };
    const svg = composeWidgetSvg(square, "#3a86ff", 96);
    const alpha = await page.evaluate(async (markup) => {
      const image = new Image(96, 96);
      image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = 96;
      canvas.height = 96;
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0, 96, 96);
      const row = context.getImageData(0, 48, 96, 1).data;
      return Array.from({ length: 96 }, (_, x) => row[x * 4 + 3]);
    }, svg);
    expect(alpha.slice(0, 5)).toEqual([0, 0, 0, 0, 0]);
    expect(alpha.slice(91)).toEqual([0, 0, 0, 0, 0]);
    expect(alpha.slice(5, 91).every((a) => a === 255)).toBe(true);
  });
});
