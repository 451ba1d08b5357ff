"""A pomodoro phase end is heard in the shell's window without any user gesture: the sound comes from
the pomodoro's own player, plays inside the sandboxed web process and reaches the sound server. There
is no sound card here, so a throwaway PulseAudio with a null sink stands in; its monitor shows what
was actually played."""

import array
import base64
import io
import json
import math
import os
import subprocess
import time
import unittest
import wave

from harness import ORIGIN, ORVELLA, Desktop, Session, TestWebServer, wait_for

desktop = None
sound = None

# The clip the session below is set to play at the end of its focus phase, and its length in seconds.
FOCUS_END_SOUND, FOCUS_END_SECONDS = "chime", 3.2
SAMPLE_RATE = 8000


class NullSinkServer:
    """PulseAudio with one null sink, its socket in the profile's runtime folder, where WebKit's
    sandbox binds it for the web process, and a recorder on the sink's monitor."""

    def __init__(self, env):
        self.env = env
        self.folder = os.path.join(env["XDG_RUNTIME_DIR"], "pulse")
        self.log = open(os.path.join(env["HOME"], "pulseaudio.log"), "wb")
        # No cookie inside the sandbox, so the socket takes anonymous clients; it is private to the test.
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-L", "module-native-protocol-unix auth-anonymous=1", "-L", "module-null-sink sink_name=orvella_test"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: self.server.poll() is not None or os.path.exists(os.path.join(self.folder, "native")),
                 what="the sound server's socket")
        if self.server.poll() is not None:
            raise AssertionError(f"pulseaudio exited with {self.server.returncode}")
        self.recorder = None

    def record(self):
        """Starts keeping what the sink plays, as mono 16-bit samples."""
        self.recording = open(os.path.join(self.env["HOME"], "monitor.raw"), "wb")
        self.recorder = subprocess.Popen(
            ["parec", "-d", "orvella_test.monitor", "--raw", "--format=s16le", "--channels=1",
             f"--rate={SAMPLE_RATE}"], env=self.env, stdout=self.recording, stderr=subprocess.DEVNULL)

    def loudest_sample(self):
        self.stop_recording()
        samples = array.array("h")
        with open(self.recording.name, "rb") as f:
            data = f.read()
        samples.frombytes(data[:len(data) // 2 * 2])
        return max(map(abs, samples), default=0), len(samples) / SAMPLE_RATE

    def stop_recording(self):
        if self.recorder and self.recorder.poll() is None:
            self.recorder.terminate()
            self.recorder.wait(5)
            self.recording.close()

    def close(self):
        self.stop_recording()
        if self.server.poll() is None:
            self.server.terminate()
            self.server.wait(5)
        self.log.close()


def setUpModule():
    global desktop, sound
    if not ORVELLA.exists():
        raise unittest.SkipTest(f"{ORVELLA} is not built")
    desktop = Desktop()
    desktop.set_profile("sound")
    # The default place of the server socket is the one a user's session has; no override.
    desktop.env.pop("PULSE_SERVER", None)
    sound = NullSinkServer(desktop.env)


def tearDownModule():
    if sound:
        sound.close()
    if desktop:
        desktop.close()


# Records each sound the page starts from here on: the Web Audio path the player prefers and the
# audio elements it falls back to. Nothing on the page is clicked or typed at any time.
WATCH_SOUNDS = """
window.__sounds = [];
const startBuffer = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (...args) {
  const ctx = this.context;
  const entry = { kind: 'buffer', state: ctx.state, duration: this.buffer && this.buffer.duration,
                  startedAt: ctx.currentTime, startedMs: performance.now() };
  window.__sounds.push(entry);
  this.addEventListener('ended', () => Object.assign(entry, {
    endedAt: ctx.currentTime, wallSeconds: (performance.now() - entry.startedMs) / 1000 }));
  return startBuffer.apply(this, args);
};
const playElement = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () {
  const entry = { kind: 'element', src: this.currentSrc || this.src };
  window.__sounds.push(entry);
  this.addEventListener('ended', () => { entry.ended = true; }, { once: true });
  const played = playElement.call(this);
  played.then(() => { entry.play = 'resolved'; }, (e) => { entry.play = e.name; });
  return played;
};
return true;
"""


def tone_wav(seconds=0.3, hz=440):
    """A short sine tone as a WAV file, base64-encoded for a data: address."""
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        step = 2 * math.pi * hz / SAMPLE_RATE
        w.writeframes(array.array("h", (int(8000 * math.sin(i * step)) for i in range(int(seconds * SAMPLE_RATE))))
                      .tobytes())
    return base64.b64encode(buffer.getvalue()).decode()


# A page of another origin, in the sign-in window, tries both ways of starting sound by itself.
FOREIGN_PAGE = """<!doctype html><title>Provider</title><script>
(async () => {
  const out = {};
  const ctx = new AudioContext();
  await new Promise((r) => setTimeout(r, 300));
  out.context = ctx.state;
  try { await new Audio('data:audio/wav;base64,%s').play(); out.element = 'resolved'; }
  catch (error) { out.element = error.name; }
  fetch('/report?' + new URLSearchParams(out));
})();
</script>"""


class PhaseEndSoundTest(unittest.TestCase):
    def setUp(self):
        self.session = Session(desktop)

    def tearDown(self):
        self.session.quit()

    def test_phase_end_plays_its_sound_without_a_gesture(self):
        s = self.session
        # A focus session kept on this device, as a previous run leaves it, whose phase ends a while
        # from now; the page takes it up at start and ends the phase on its own clock. The sound is
        # watched from the page's load on, so a load that took longer than the lead starts again
        # with a longer one.
        lead_ms = 15_000
        while True:
            ends_at = s.execute("return Date.now()") + lead_ms
            s.execute("localStorage.setItem('pomodoro_state', arguments[0])", json.dumps(focus_record(ends_at)))
            s.navigate(ORIGIN + "/")
            self.assertTrue(s.execute(WATCH_SOUNDS))
            if s.execute("return Date.now()") < ends_at - 1000:
                break
            lead_ms *= 2
            self.assertLess(lead_ms, 600_000, "the page never loaded before its phase ended")
        sound.record()

        try:
            played = wait_for(lambda: [e for e in s.execute("return window.__sounds") if "endedAt" in e or e.get("ended")],
                              timeout=lead_ms / 1000 + 30, what="the phase-end sound to finish playing")
        except AssertionError as error:
            # Say what did start: a context held "suspended" means autoplay was refused.
            raise AssertionError(f"{error}; sounds started: {s.execute('return window.__sounds')}") from None
        clip = played[0]
        self.assertEqual(clip["kind"], "buffer", played)
        # The audio context ran from the start (WebKit's default would hold it suspended until a
        # gesture), the decoded clip is the chosen one, and its clock ran through the whole clip.
        self.assertEqual(clip["state"], "running")
        self.assertAlmostEqual(clip["duration"], FOCUS_END_SECONDS, delta=0.3)
        self.assertGreaterEqual(clip["endedAt"] - clip["startedAt"], clip["duration"] - 0.1)
        self.assertGreaterEqual(clip["wallSeconds"], clip["duration"] - 0.3)

        loudest, seconds = sound.loudest_sample()
        self.assertGreater(seconds, FOCUS_END_SECONDS, "the monitor recorded too little")
        self.assertGreater(loudest, 1000, "the sound server received only silence")

    def test_page_of_another_origin_gets_no_autoplay(self):
        server = TestWebServer({"/authorize": FOREIGN_PAGE % tone_wav(), "/report": "ok"})
        try:
            opened = self.session.execute_async(
                "return await window.__ORVELLA__.invoke('open_oauth_webview', args[0]);",
                {"url": server.base + "/authorize", "redirectPrefix": server.base + "/callback",
                 "label": "apple-auth", "title": "Sign in"})
            self.assertEqual(opened, {"ok": True, "value": None})
            report = wait_for(lambda: [p for p in server.requests if p.startswith("/report?")], timeout=20,
                              what="the foreign page's report")
            self.assertEqual(report, ["/report?context=suspended&element=NotAllowedError"])
        finally:
            server.close()


def focus_record(ends_at):
    """The stored pomodoro state of a one-minute focus phase that ends at `ends_at` (epoch ms)."""
    return {
        "active": True, "phase": "focus", "isPaused": False, "focusActivityId": None, "breakActivityId": None,
        "preferredBreakActivityId": None, "sessionNumber": 1, "seriesNumber": 1,
        "phaseStartTime": _iso(ends_at - 60_000), "phaseDurationMs": 60_000,
        "autoSwitch": True, "promptActivitySwitch": True, "extraFocusMs": 300_000, "extraBreakMs": 60_000,
        "focusDurationMs": 60_000, "shortBreakDurationMs": 60_000, "longBreakDurationMs": 60_000,
        "sessionsBeforeLongBreak": 4, "soundFocusEnd": FOCUS_END_SOUND, "soundBreakEnd": "gentle-alarm",
        "soundExtraTime": "sorted",
    }


def _iso(epoch_ms):
    seconds, ms = divmod(int(epoch_ms), 1000)
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(seconds)) + f".{ms:03d}Z"


if __name__ == "__main__":
    unittest.main()
