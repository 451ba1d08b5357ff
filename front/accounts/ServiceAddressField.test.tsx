import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { PLAIN_HTTP_CONFIRMATION, SERVICE_ADDRESS_KEY } from "@front/core/stores/ServiceAddress";
import { ServiceAddressField } from "./ServiceAddressField";

async function enter(address: string) {
  const user = userEvent.setup();
  render(<ServiceAddressField />);
  await user.click(screen.getByRole("button", { name: "Service address" }));
  const input = screen.getByTestId("service-address-input");
  await user.clear(input);
  await user.type(input, address);
  await user.click(screen.getByRole("button", { name: "Save" }));
  return user;
}

describe("ServiceAddressField", () => {
  afterEach(() => localStorage.clear());

  it("keeps an https address on the device at once", async () => {
    await enter("https://time.example.com");
    expect(localStorage.getItem(SERVICE_ADDRESS_KEY)).toBe("https://time.example.com/api/");
    expect(screen.getByRole("status").textContent).toBe("This device now signs in to https://time.example.com/api/");
  });

  it("uses a plain-http address of another machine only after the words are typed", async () => {
    const user = await enter("http://192.168.1.20:8000");
    expect(localStorage.getItem(SERVICE_ADDRESS_KEY)).toBeNull();
    expect(screen.getByRole("alert").textContent).toContain("192.168.1.20:8000 would be reached over plain http");
    const confirm = screen.getByRole("button", { name: "Use the unencrypted address" });
    await user.type(screen.getByTestId("service-address-consent"), "yes");
    expect((confirm as HTMLButtonElement).disabled).toBe(true);
    await user.clear(screen.getByTestId("service-address-consent"));
    await user.type(screen.getByTestId("service-address-consent"), PLAIN_HTTP_CONFIRMATION);
    await user.click(confirm);
    expect(localStorage.getItem(SERVICE_ADDRESS_KEY)).toBe("http://192.168.1.20:8000/api/");
  });

  it("shows why an address is refused and keeps the old one", async () => {
    localStorage.setItem(SERVICE_ADDRESS_KEY, "https://old.example.com/api/");
    await enter("time.example.com");
    expect(screen.getByText("Start the address with https:// or http://.")).toBeTruthy();
    expect(localStorage.getItem(SERVICE_ADDRESS_KEY)).toBe("https://old.example.com/api/");
  });

  it("links the mailbox of a service on this computer", async () => {
    await enter("http://127.0.0.1:8000");
    expect(screen.getByRole("link", { name: "open the mailbox" }).getAttribute("href")).toBe(
      "http://127.0.0.1:8000/local/mail/",
    );
  });
});
