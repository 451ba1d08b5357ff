import { describe, expect, it, vi } from "vitest";
import { SOUNDS, soundUrl } from "./catalogue";
import { previewSound, SoundPlayer, type AudioEnvironment } from "./SoundPlayer";

// A recording stand-in for the platform's audio: tones, buffer plays and element plays.
function fakeAudio(options: { fetchFails?: boolean; elementRefuses?: boolean } = {}) {
  const tones: { hz: number; at: number; until: number }[] = [];
  const buffers: string[] = [];
  const elements: { url: string; volume: number; played: number }[] = [];
  const decoded: string[] = [];
  const context = () =>
    ({
      currentTime: 10,
      state: "running",
      destination: {},
      resume: vi.fn(async () => undefined),
      close: vi.fn(async () => undefined),
      createGain: () => ({ gain: { value: 0 }, connect: vi.fn() }),
      createOscillator: () => {
        const tone = { hz: 0, at: 0, until: 0 };
        return {
          type: "",
          frequency: {
            set value(hz: number) {
              tone.hz = hz;
            },
          },
          connect: vi.fn(),
          start: (at: number) => {
            tone.at = at;
            tones.push(tone);
          },
          stop: (until: number) => (tone.until = until),
        };
      },
      createBufferSource: () => {
        const node = { buffer: null as unknown, connect: vi.fn(), start: () => buffers.push(String(node.buffer)) };
        return node;
      },
      decodeAudioData: async (data: ArrayBuffer) => {
        const text = new TextDecoder().decode(data);
        decoded.push(text);
        return text;
      },
    }) as unknown as AudioContext;
  const env: AudioEnvironment = {
    createContext: context,
    createAudio: (url) => {
      const element = { url, volume: 1, played: 0, currentTime: 3, load: vi.fn() } as unknown as HTMLAudioElement &
        (typeof elements)[number];
      (element as unknown as { play: () => Promise<void> }).play = async () => {
        if (options.elementRefuses && elements.length === 0) {
          elements.push({ url, volume: element.volume, played: 0 });
          throw new Error("NotAllowedError");
        }
        elements.push({ url, volume: element.volume, played: 1 });
      };
      return element;
    },
    fetch: async (url) =>
      options.fetchFails ? new Response("", { status: 404 }) : new Response(`decoded ${url}`, { status: 200 }),
  };
  return { env, tones, buffers, elements, decoded };
}

describe("sounds", () => {
  it("catalogues ten sounds with a file for each of the nine clips", () => {
    expect(SOUNDS).toHaveLength(10);
    expect(SOUNDS.map((s) => soundUrl(s.id)).filter(Boolean)).toHaveLength(9);
    expect([soundUrl("beep"), soundUrl("../../etc/passwd"), soundUrl("chime")]).toEqual([
      null,
      null,
      "/sounds/chime.mp3",
    ]);
  });

  it("the timer's beep is two tones 350 ms apart; the preview's is one", async () => {
    const a = fakeAudio();
    new SoundPlayer(a.env).play("beep");
    await vi.waitFor(() => expect(a.tones).toHaveLength(2));
    expect(a.tones.map((t) => [t.hz, +(t.at - 10).toFixed(2), +(t.until - t.at).toFixed(2)])).toEqual([
      [800, 0, 0.3],
      [1000, 0.35, 0.3],
    ]);
    const b = fakeAudio();
    await previewSound("beep", b.env);
    expect(b.tones.map((t) => t.hz)).toEqual([800]);
  });

  it("plays a preloaded clip from its decoded audio", async () => {
    const a = fakeAudio();
    const player = new SoundPlayer(a.env);
    player.preload("chime");
    await vi.waitFor(() => expect(a.decoded).toEqual(["decoded /sounds/chime.mp3"]));
    player.play("chime");
    await vi.waitFor(() => expect(a.buffers).toEqual(["decoded /sounds/chime.mp3"]));
    // Played from the preloaded clip: nothing fetched or decoded again.
    expect(a.decoded).toHaveLength(1);
    expect(a.elements).toEqual([]);
  });

  it("decodes a clip that was never preloaded rather than reaching for an audio element", async () => {
    const a = fakeAudio();
    const player = new SoundPlayer(a.env);
    player.play("sorted");
    await vi.waitFor(() => expect(a.buffers).toEqual(["decoded /sounds/sorted.mp3"]));
    player.play("sorted");
    await vi.waitFor(() => expect(a.buffers).toHaveLength(2));
    expect(a.elements).toEqual([]);
  });

  it("falls back to a fresh audio element when the file cannot be decoded and the prepared one is refused", async () => {
    const a = fakeAudio({ fetchFails: true, elementRefuses: true });
    const player = new SoundPlayer(a.env);
    player.preload("relax");
    player.play("relax");
    await vi.waitFor(() => expect(a.elements.map((e) => e.played)).toEqual([0, 1]));
    expect(a.elements.every((e) => e.volume === 0.5 && e.url === "/sounds/relax.mp3")).toBe(true);
  });

  it("previews a clip with an element when decoding fails", async () => {
    const a = fakeAudio({ fetchFails: true });
    await previewSound("sorted", a.env);
    expect(a.elements).toEqual([{ url: "/sounds/sorted.mp3", volume: 0.5, played: 1 }]);
  });
});
