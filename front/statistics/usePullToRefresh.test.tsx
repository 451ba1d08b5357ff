import { describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { usePullToRefresh } from "./usePullToRefresh";

function Page({ onRefresh }: { onRefresh(): void }) {
  usePullToRefresh(onRefresh);
  return (
    <div data-testid="scroller" style={{ overflow: "auto" }}>
      <p>content</p>
    </div>
  );
}

function pull(target: Element, from: number, to: number) {
  const touch = (y: number) => ({ clientY: y, identifier: 1, target }) as unknown as Touch;
  target.dispatchEvent(
    Object.assign(new Event("touchstart", { bubbles: true }), {
      touches: [touch(from)],
      changedTouches: [touch(from)],
    }),
  );
  target.dispatchEvent(
    Object.assign(new Event("touchend", { bubbles: true }), { touches: [], changedTouches: [touch(to)] }),
  );
}

describe("pull to refresh", () => {
  it("refreshes on a long pull from the top only", async () => {
    const onRefresh = vi.fn();
    const { getByTestId, getByText } = render(<Page onRefresh={onRefresh} />);
    const settle = () => new Promise((r) => setTimeout(r, 0));
    pull(getByText("content"), 10, 50);
    getByTestId("scroller").scrollTop = 40;
    pull(getByText("content"), 10, 200);
    await settle();
    expect(onRefresh).not.toHaveBeenCalled();
    getByTestId("scroller").scrollTop = 0;
    pull(getByText("content"), 10, 120);
    await settle();
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });
});
