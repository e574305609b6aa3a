// What the signed-in layout tells the screens below it about the tour: whether one runs, and how
// to start a page tour. Outside the layout nothing runs and a start does nothing.
import { createContext, useContext } from "react";

export interface TourControl {
  running: boolean;
  startModule(key: string): void;
}

export const TourControlContext = createContext<TourControl>({ running: false, startModule: () => {} });

export const useTourControl = (): TourControl => useContext(TourControlContext);
