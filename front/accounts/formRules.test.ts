import { describe, expect, it } from "vitest";
import {
  readFieldError,
  validateNewPassword,
  validateProfilePassword,
  validateSignIn,
  validateSignUp,
} from "./formRules";

describe("e-mail rule", () => {
  it.each([
    ["", "Email is required"],
    ["user@host", "Please enter a valid email"],
    ["user@host.c", undefined],
    ["us er@host.com", "Please enter a valid email"],
    ["user@@host.com", "Please enter a valid email"],
    [" user@host.com", "Please enter a valid email"],
    ["User.Name+tag@Sub.Example.org", undefined],
    ["@host.com", "Please enter a valid email"],
  ])("%j -> %s", (email, expected) => {
    expect(validateSignIn(email, "x").email).toBe(expected);
  });
});

describe("form rules", () => {
  it("sign-in only needs a password to be present", () => {
    expect(validateSignIn("a@b.c", "")).toEqual({ password: "Password is required" });
    expect(validateSignIn("a@b.c", "1")).toEqual({});
  });

  it.each([
    ["1234567", "1234567", { password: "Password must be at least 8 characters" }],
    ["", "", { password: "Password is required", confirmPassword: "Please confirm your password" }],
    ["12345678", "12345679", { confirmPassword: "Passwords do not match" }],
    ["12345678", "12345678", {}],
  ])("sign-up password %j / %j", (password, confirm, expected) => {
    expect(validateSignUp("a@b.c", password, confirm)).toEqual(expected);
  });

  it("reset uses its own field keys", () => {
    expect(validateNewPassword("short", "")).toEqual({
      newPassword: "Password must be at least 8 characters",
      newPasswordConfirm: "Please confirm your password",
    });
  });

  it.each([
    [
      { currentPassword: "", newPassword: "", confirmPassword: "" },
      true,
      {
        currentPassword: "Current password is required",
        newPassword: "New password is required",
        confirmPassword: "Please confirm your new password",
      },
    ],
    [{ newPassword: "abcdefgh", confirmPassword: "abcdefgx" }, false, { confirmPassword: "Passwords do not match" }],
    [
      { currentPassword: "old", newPassword: "abc", confirmPassword: "abc" },
      true,
      {
        newPassword: "Password must be at least 8 characters",
      },
    ],
  ])("profile password forms %#", (fields, requireCurrent, expected) => {
    expect(validateProfilePassword(fields, requireCurrent)).toEqual(expected);
  });
});

describe("readFieldError", () => {
  it.each([
    [{ email: "taken" }, "taken"],
    [{ email: ["first", "second"] }, "first"],
    [{ email: [42] }, "42"],
    [{ email: [] }, undefined],
    [{ email: { nested: true } }, undefined],
    [{ email: 5 }, undefined],
    [null, undefined],
    ["body", undefined],
    [["email"], undefined],
  ])("%j", (body, expected) => {
    expect(readFieldError(body, "email")).toBe(expected);
  });
});
