// How far a press must move the pointer before it drags a node: a few pixels on the
// screen, which a hand does not cross while clicking, at every zoom. The canvas measures
// that distance in graph units, so the threshold is set anew whenever the zoom changes.
import { useEffect } from "react";
import { useStore, useStoreApi } from "reactflow";

/** A click moves the pointer at most this far (px); a drag moves it further. */
export const DRAG_THRESHOLD_PX = 4;

/** Placed inside the canvas: keeps its drag threshold at DRAG_THRESHOLD_PX on the screen. */
export function ScreenDragThreshold() {
  const zoom = useStore((s) => s.transform[2]);
  const store = useStoreApi();
  useEffect(() => {
    store.setState({ nodeDragThreshold: DRAG_THRESHOLD_PX / zoom });
  }, [store, zoom]);
  return null;
}
