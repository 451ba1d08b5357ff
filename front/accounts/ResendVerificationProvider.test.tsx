import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiClient } from "@front/core/api/ApiClient";
import { ToastProvider } from "@front/ui/toast";
import { RESEND_COOLDOWN_KEY } from "./resendCooldown";
import { ResendVerificationProvider, useResendVerification } from "./ResendVerificationProvider";

function Probe() {
  const { resendCooldown, canResend, resendVerificationEmail } = useResendVerification();
  return (
    <button data-can={String(canResend)} onClick={() => void resendVerificationEmail("a@b.co")}>
      {resendCooldown}
    </button>
  );
}

async function tick(seconds: number) {
  for (let i = 0; i < seconds; i++) await act(async () => vi.advanceTimersByTime(1000));
}

function mount() {
  return render(
    <ToastProvider>
      <ResendVerificationProvider>
        <Probe />
      </ResendVerificationProvider>
    </ToastProvider>,
  );
}

describe("ResendVerificationProvider", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("sends once within the cooldown, and the cooldown survives a remount", async () => {
    const send = vi.spyOn(apiClient, "resendVerificationEmail").mockResolvedValue(undefined);
    const first = mount();
    await act(async () => screen.getByRole("button").click());
    await act(async () => screen.getByRole("button").click());
    expect(send).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button").textContent).toBe("60");
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBe(String(1_000_000 + 60_000));

    await tick(30);
    expect(screen.getByRole("button").textContent).toBe("30");
    first.unmount();

    mount();
    expect(screen.getByRole("button").textContent).toBe("30");
    expect(screen.getByRole("button").dataset.can).toBe("false");
    await tick(30);
    expect(screen.getByRole("button").textContent).toBe("0");
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBeNull();
  });

  it("starts no cooldown when sending fails, and shows the failure", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.spyOn(apiClient, "resendVerificationEmail").mockRejectedValue(new Error("Too many requests"));
    mount();
    await act(async () => screen.getByRole("button").click());
    expect(screen.getByRole("button").textContent).toBe("0");
    expect(screen.getByText("Too many requests")).toBeTruthy();
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBeNull();
  });

  it("fails outside the provider with its message", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow("useResendVerification must be used within a ResendVerificationProvider");
  });
});
