import type { Page } from "playwright-core";

export class SignUpPage {
  constructor(readonly page: Page) {}

  async open() {
    await this.page.goto("/signup");
    await this.page.getByTestId("signup-button").waitFor();
  }

  async signUp(email: string, password: string, confirmation = password) {
    await this.page.getByTestId("email-input").fill(email);
    await this.page.getByTestId("password-input").fill(password);
    await this.page.getByTestId("confirm-password-input").fill(confirmation);
    await this.page.getByTestId("signup-button").click();
  }
}
