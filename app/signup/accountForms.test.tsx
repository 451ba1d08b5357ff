import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { apiClient, HttpError } from "@front/core/api/ApiClient";
import { AuthProvider } from "@front/accounts/session/AuthProvider";
import SignInPage from "@app/signin/page";
import SignUpPage from "./page";

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <AuthProvider>
        <Routes>
          <Route path="/signup" element={<SignUpPage />} />
          <Route path="/signin" element={<SignInPage />} />
          <Route path="/track" element={<p>track page</p>} />
        </Routes>
      </AuthProvider>
    </MemoryRouter>,
  );
}

async function fill(values: Record<string, string>) {
  const user = userEvent.setup();
  for (const [testId, value] of Object.entries(values)) {
    if (value) await user.type(screen.getByTestId(testId), value);
  }
  return user;
}

describe("sign-up screen", () => {
  it("shows the service's field errors, reading password_confirmation for the confirmation", async () => {
    const signup = vi
      .spyOn(apiClient, "signup")
      .mockRejectedValue(
        new HttpError("bad", 400, { email: ["This email is taken."], password_confirmation: "Does not match." }),
      );
    renderAt("/signup");
    const user = await fill({
      "email-input": "a@b.co",
      "password-input": "long-enough-1",
      "confirm-password-input": "long-enough-1",
    });
    await user.click(screen.getByTestId("signup-button"));
    await screen.findByText("This email is taken.");
    expect(screen.getByText("Does not match.")).toBeTruthy();
    expect(document.querySelector("[data-slot=error-box]")).toBeNull();
    expect(signup).toHaveBeenCalledWith(
      expect.objectContaining({
        email: "a@b.co",
        password_confirm: "long-enough-1",
        turnstile_token: expect.any(String),
      }),
    );
  });

  it("sends nothing when a rule fails and goes to /track on success", async () => {
    const signup = vi.spyOn(apiClient, "signup").mockResolvedValue({
      tokens: { access: "a.b.c", refresh: "d.e.f" },
      user: { id: 1, email: "a@b.co", timezone: "UTC" },
    });
    renderAt("/signup");
    const user = await fill({
      "email-input": "a@b.co",
      "password-input": "1234567",
      "confirm-password-input": "1234567",
    });
    await user.click(screen.getByTestId("signup-button"));
    expect(screen.getByText("Password must be at least 8 characters")).toBeTruthy();
    expect(signup).not.toHaveBeenCalled();

    await user.type(screen.getByTestId("password-input"), "8");
    await user.type(screen.getByTestId("confirm-password-input"), "8");
    await user.click(screen.getByTestId("signup-button"));
    await screen.findByText("track page");
  });
});

describe("sign-in screen", () => {
  it("shows a general failure in the box, and a field failure only at its field", async () => {
    const login = vi.spyOn(apiClient, "login").mockRejectedValueOnce(
      new HttpError("Invalid email or password", 401, {
        detail: "Invalid email or password",
      }),
    );
    renderAt("/signin");
    const user = await fill({ "email-input": "a@b.co", "password-input": "wrong" });
    await user.click(screen.getByTestId("login-button"));
    await waitFor(() =>
      expect(document.querySelector("[data-slot=error-box]")?.textContent).toBe("Invalid email or password"),
    );

    login.mockRejectedValueOnce(new HttpError("x", 400, { password: ["Too short."] }));
    await user.click(screen.getByTestId("login-button"));
    await screen.findByText("Too short.");
    expect(document.querySelector("[data-slot=error-box]")).toBeNull();
  });

  it.each([
    ["user@host", "Please enter a valid email"],
    ["us er@host.com", "Please enter a valid email"],
  ])("rejects %j before calling the service", async (email, message) => {
    const login = vi.spyOn(apiClient, "login");
    renderAt("/signin");
    const user = await fill({ "email-input": email, "password-input": "x" });
    await user.click(screen.getByTestId("login-button"));
    expect(screen.getByText(message)).toBeTruthy();
    expect(login).not.toHaveBeenCalled();
  });
});
