// The view's positions map across the first load: drags before the stored map has
// arrived are merged into it once it does, so an early drag never replaces the map.
import type { XY } from "./layout";
import type { GraphPositions } from "./positions";

export interface PositionsState {
  positions: GraphPositions;
  loaded: boolean;
}

export interface PositionsStep {
  state: PositionsState;
  /** The whole map to store now, when there is one. */
  save?: GraphPositions;
}

export const INITIAL_POSITIONS: PositionsState = { positions: {}, loaded: false };

/** The node `id` was dropped at `xy`: stored at once once the map has loaded, else kept. */
export function afterDrag(state: PositionsState, id: string, xy: XY): PositionsStep {
  const positions = { ...state.positions, [id]: { x: xy.x, y: xy.y } };
  return { state: { positions, loaded: state.loaded }, save: state.loaded ? positions : undefined };
}

/** The stored map arrived: earlier drags win over it and are stored with it. */
export function afterLoad(state: PositionsState, stored: GraphPositions): PositionsStep {
  const early = Object.keys(state.positions).length > 0;
  const positions = early ? { ...stored, ...state.positions } : stored;
  return { state: { positions, loaded: true }, save: early ? positions : undefined };
}
