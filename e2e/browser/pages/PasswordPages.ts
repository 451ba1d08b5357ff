import type { Page } from "playwright-core";

export class ForgotPasswordPage {
  constructor(readonly page: Page) {}

  async open() {
    await this.page.goto("/forgot-password");
    await this.page.getByRole("button", { name: "Send Reset Link" }).waitFor();
  }

  async request(email: string) {
    await this.page.getByTestId("email-input").fill(email);
    await this.page.getByRole("button", { name: "Send Reset Link" }).click();
    await this.page.getByRole("heading", { name: "Check Your Email" }).waitFor();
  }
}

export class ResetPasswordPage {
  constructor(readonly page: Page) {}

  async open(link: string) {
    await this.page.goto(link);
    await this.page.getByRole("button", { name: "Reset Password" }).waitFor();
  }

  async reset(password: string, confirmation = password) {
    await this.page.getByTestId("new-password-input").fill(password);
    await this.page.getByTestId("confirm-new-password-input").fill(confirmation);
    await this.page.getByRole("button", { name: "Reset Password" }).click();
  }
}
