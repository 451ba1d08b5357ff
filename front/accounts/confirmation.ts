/** Clearing data and deleting the account need the exact word, case and spaces included. */
export const CONFIRMATION_WORD = "delete";

export function isConfirmed(input: string): boolean {
  return input === CONFIRMATION_WORD;
}
