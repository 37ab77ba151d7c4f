import { createContext, useContext } from 'react';

/** A screen or settings place that a bare "/name" in the prompt box opens. */
export interface GoToTarget {
  name: string;
  description: string;
  hash: string;
}

export interface GoToTable {
  /** offered among the prompt box's slash suggestions */
  list: readonly GoToTarget[];
  /** by name or alias, any case */
  find: (name: string) => GoToTarget | null;
}

// The frame owns the table (it knows every screen and settings page); the prompt box only reads it.
export const GoToContext = createContext<GoToTable>({ list: [], find: () => null });

export const useGoTo = (): GoToTable => useContext(GoToContext);
