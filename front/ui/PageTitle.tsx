// The shared title row of signed-in pages: title, the description on wide windows, actions at the right.
export { PageTitle } from "@front/settings/PageTitle";
