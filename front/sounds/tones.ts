// Synthesised tones for the "beep" sound.
import { BEEP_GAIN, BEEP_SECONDS } from "./catalogue";

/** Plays one sine tone of `hz` starting `delaySeconds` from now on the context's clock. */
export function playTone(context: AudioContext, hz: number, delaySeconds = 0): OscillatorNode {
  const oscillator = context.createOscillator();
  const gain = context.createGain();
  oscillator.type = "sine";
  oscillator.frequency.value = hz;
  gain.gain.value = BEEP_GAIN;
  oscillator.connect(gain);
  gain.connect(context.destination);
  const start = context.currentTime + delaySeconds;
  oscillator.start(start);
  oscillator.stop(start + BEEP_SECONDS);
  return oscillator;
}

export async function playBuffer(
  context: AudioContext,
  buffer: AudioBuffer,
  volume: number,
): Promise<AudioBufferSourceNode> {
  if (context.state === "suspended") await context.resume();
  const source = context.createBufferSource();
  const gain = context.createGain();
  source.buffer = buffer;
  gain.gain.value = volume;
  source.connect(gain);
  gain.connect(context.destination);
  source.start();
  return source;
}
