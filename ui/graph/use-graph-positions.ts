// The positions of one opening of the graph view: read once when it opens, written
// whole after every drag.
import { useCallback, useEffect, useRef, useState } from "react";
import type { XY } from "./layout";
import { loadGraphPositions, saveGraphPositions } from "./positions";
import { afterDrag, afterLoad, INITIAL_POSITIONS, type PositionsStep } from "./positions-state";

export function useGraphPositions() {
  const [state, setState] = useState(INITIAL_POSITIONS);
  const current = useRef(state);

  const apply = useCallback((step: PositionsStep) => {
    current.current = step.state;
    setState(step.state);
    if (step.save) void saveGraphPositions(step.save);
  }, []);

  useEffect(() => {
    let open = true;
    void loadGraphPositions().then((stored) => {
      if (open) apply(afterLoad(current.current, stored));
    });
    return () => {
      open = false;
    };
  }, [apply]);

  const moved = useCallback((id: string, xy: XY) => apply(afterDrag(current.current, id, xy)), [apply]);

  return { positions: state.positions, loaded: state.loaded, moved };
}
