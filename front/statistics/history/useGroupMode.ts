import { useState } from "react";
import { readGroupMode, writeGroupMode, type GroupModeKey, type GroupModeOf } from "@front/statistics/periods";

/** A list's grouping, read from the device and written back at once on change. */
export function useGroupMode<K extends GroupModeKey>(key: K): [GroupModeOf<K>, (mode: GroupModeOf<K>) => void] {
  const [mode, setMode] = useState<GroupModeOf<K>>(() => readGroupMode(key));
  return [
    mode,
    (next) => {
      writeGroupMode(key, next);
      setMode(next);
    },
  ];
}
