// Draws an activity icon into a square PNG (base64, no data-URL prefix) for hosts that show icons
// outside the page, such as a tracking notification. Results, failures included, are kept for the
// page's life, since the same few icons are asked for again on every update.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { loadGlyphs } from "./glyphLoader";
import { parseIconValue } from "./iconValue";

export const WIDGET_DEFAULT_COLOR = "#3a86ff";
const DEFAULT_VIEW_BOX = "0 0 24 24";

export interface GlyphDrawing {
  viewBox: string | null;
  /** Attributes of the glyph's own root element (fill, stroke, …), apart from its size. */
  attributes: Record<string, string>;
  /** The markup inside the glyph's root element. */
  inner: string;
}

/** The transparent margin on each side of a vector icon bitmap. */
export function widgetPadding(size: number): number {
  return Math.round(0.05 * size);
}

const SIZE_ATTRIBUTES = new Set(["width", "height", "x", "y", "viewbox", "style", "class", "xmlns"]);

function escapeAttribute(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

/** The SVG of a vector icon bitmap: the glyph in a (size − 2p) square at (p, p), in one colour. */
export function composeWidgetSvg(glyph: GlyphDrawing, color: string, size: number): string {
  const p = widgetPadding(size);
  const inner = size - 2 * p;
  const paint = (text: string) => text.replace(/currentColor/g, color);
  const attributes = Object.entries(glyph.attributes)
    .filter(([name]) => !SIZE_ATTRIBUTES.has(name.toLowerCase()))
    .map(([name, value]) => ` ${name}="${escapeAttribute(paint(value))}"`)
    .join("");
  const viewBox = escapeAttribute(glyph.viewBox || DEFAULT_VIEW_BOX);
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">` +
    `<svg x="${p}" y="${p}" width="${inner}" height="${inner}" viewBox="${viewBox}"${attributes}>` +
    paint(glyph.inner) +
    `</svg></svg>`
  );
}

/** Renders a glyph off-screen and reads back its drawing. */
export async function readGlyphDrawing(name: string): Promise<GlyphDrawing | null> {
  const glyphs = await loadGlyphs();
  const Glyph = glyphs[name];
  if (!Glyph) return null;
  const host = document.createElement("div");
  const root = createRoot(host);
  try {
    flushSync(() => root.render(createElement(Glyph)));
    const svg = host.querySelector("svg");
    if (!svg) return null;
    const attributes: Record<string, string> = {};
    for (const attribute of Array.from(svg.attributes)) attributes[attribute.name] = attribute.value;
    const serializer = new XMLSerializer();
    const inner = Array.from(svg.childNodes, (node) => serializer.serializeToString(node)).join("");
    return { viewBox: svg.getAttribute("viewBox"), attributes, inner };
  } finally {
    root.unmount();
  }
}

function newCanvas(size: number): [HTMLCanvasElement, CanvasRenderingContext2D] | null {
  const canvas = document.createElement("canvas");
  canvas.width = size;
  canvas.height = size;
  const context = canvas.getContext("2d");
  return context ? [canvas, context] : null;
}

function pngBase64(canvas: HTMLCanvasElement): string | null {
  const url = canvas.toDataURL("image/png");
  const comma = url.indexOf(",");
  return url.startsWith("data:image/png") && comma > 0 ? url.slice(comma + 1) : null;
}

async function renderVector(name: string, color: string, size: number): Promise<string | null> {
  const drawing = await readGlyphDrawing(name);
  if (!drawing) return null;
  const surface = newCanvas(size);
  if (!surface) return null;
  const [canvas, context] = surface;
  const image = new Image(size, size);
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(composeWidgetSvg(drawing, color, size))}`;
  await image.decode();
  context.drawImage(image, 0, 0, size, size);
  return pngBase64(canvas);
}

async function renderText(text: string, size: number): Promise<string | null> {
  const surface = newCanvas(size);
  if (!surface) return null;
  const [canvas, context] = surface;
  context.font = `${Math.round(0.7 * size)}px sans-serif`;
  context.textAlign = "center";
  context.textBaseline = "middle";
  context.fillText(text, size / 2, size / 2);
  return pngBase64(canvas);
}

const cache = new Map<string, Promise<string | null>>();

/** The icon as a size × size PNG in base64, or null when it cannot be drawn. */
export function renderIconBitmap(icon: string, color?: string | null, size = 96): Promise<string | null> {
  const value = parseIconValue(icon);
  if (value.kind === "none") return Promise.resolve(null);
  const paint = color || WIDGET_DEFAULT_COLOR;
  // An "icon:" text naming no glyph is not drawn as text here: a bitmap of the raw name helps no one.
  const vectorName = value.kind === "vector" ? value.name : icon.startsWith("icon:") ? icon.slice(5) : null;
  const key = vectorName !== null ? `widget:${icon}:${paint}:${size}` : `emoji:${icon}:${size}`;
  let result = cache.get(key);
  if (!result) {
    const render = vectorName !== null ? renderVector(vectorName, paint, size) : renderText(icon, size);
    result = render.catch((error: unknown) => {
      console.error("Failed to render icon:", error);
      return null;
    });
    cache.set(key, result);
  }
  return result;
}
