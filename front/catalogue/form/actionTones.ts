// Fills for chosen and primary controls with white text. The theme's primary blue and destructive
// red are too light under white text for a readable contrast, so these controls use darker tones.
export const CHOSEN_TONE = "border-blue-600 bg-blue-600 text-white hover:bg-blue-700";
export const PRIMARY_ACTION_TONE = "bg-blue-600 text-white hover:bg-blue-700";
export const DANGER_ACTION_TONE = "bg-red-600 text-white hover:bg-red-700 dark:bg-red-600";
