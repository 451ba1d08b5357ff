import type { Page } from "playwright-core";

export class SignInPage {
  constructor(readonly page: Page) {}

  async open() {
    await this.page.goto("/signin");
    await this.page.getByTestId("login-button").waitFor();
  }

  async signIn(email: string, password: string) {
    await this.page.getByTestId("email-input").fill(email);
    await this.page.getByTestId("password-input").fill(password);
    await this.page.getByTestId("login-button").click();
  }

  generalError() {
    return this.page.locator("[data-slot=error-box]");
  }

  fieldErrors() {
    return this.page.locator("[data-slot=form-field] [role=alert]");
  }
}
