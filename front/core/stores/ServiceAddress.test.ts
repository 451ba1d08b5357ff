import { afterEach, describe, expect, it } from "vitest";
import { ApiClient } from "../api/ApiClient";
import { defaultApiBaseURL } from "../config";
import { SERVICE_ADDRESS_KEY, isThisMachine, parseServiceAddress, serviceAddress } from "./ServiceAddress";

describe("parseServiceAddress", () => {
  it.each([
    ["https://time.example.com", "https://time.example.com/api/", false],
    ["  https://time.example.com/api  ", "https://time.example.com/api/", false],
    ["https://example.com/orvella/", "https://example.com/orvella/api/", false],
    ["http://127.0.0.1:8001", "http://127.0.0.1:8001/api/", false],
    ["http://localhost:8001/api/", "http://localhost:8001/api/", false],
    ["http://[::1]:8001", "http://[::1]:8001/api/", false],
    ["http://192.168.1.20:8000", "http://192.168.1.20:8000/api/", true],
    ["http://127.example.com", "http://127.example.com/api/", true],
    ["HTTP://time.example.com", "http://time.example.com/api/", true],
  ])("%s → %s (needs consent: %s)", (text, url, plainRemote) => {
    expect(parseServiceAddress(text)).toMatchObject({ ok: true, url, plainRemote });
  });

  it.each([
    ["", "Enter the service's address."],
    ["time.example.com", "Start the address with https:// or http://."],
    ["ftp://time.example.com", "Start the address with https:// or http://."],
    ["https://", "This is not a valid address."],
    ["https://me:secret@time.example.com", "The address must not hold a user name, a query or a fragment."],
    ["https://time.example.com/?x=1", "The address must not hold a user name, a query or a fragment."],
  ])("refuses %j", (text, error) => {
    expect(parseServiceAddress(text)).toEqual({ ok: false, error });
  });

  it("tells this machine's services from others", () => {
    expect(isThisMachine("http://127.0.0.1:8000/api/")).toBe(true);
    expect(isThisMachine("https://time.example.com/api/")).toBe(false);
  });
});

describe("the chosen service address", () => {
  afterEach(() => localStorage.clear());

  it("is where the client sends requests, below a developer override", () => {
    const client = new ApiClient();
    serviceAddress.set("https://time.example.com/api/");
    expect(defaultApiBaseURL()).toBe("https://time.example.com/api/");
    expect(client.getBaseURL()).toBe("https://time.example.com/api/");
    localStorage.setItem("qz_dev_mode", "true");
    localStorage.setItem("qz_dev_api_url", "http://10.0.0.2:8000/api/");
    expect(client.getBaseURL()).toBe("http://10.0.0.2:8000/api/");
  });

  it("ignores a stored value that is not an address", () => {
    localStorage.setItem(SERVICE_ADDRESS_KEY, "not an address");
    expect(serviceAddress.get()).toBeNull();
    serviceAddress.clear();
    expect(localStorage.getItem(SERVICE_ADDRESS_KEY)).toBeNull();
  });
});
