// The frame's switch between views: the view left fades out, then the one chosen fades
// in. The fade-out ends on a timer of the switch's own, never on the leaving view's
// animations reporting that they are done: what runs inside a view (a list item's layout
// animation) may never report, and the switch must not wait on it.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { motion, PresenceContext } from "framer-motion";

const FADE_S = 0.15;
const FADE_MS = FADE_S * 1000;
const SHOWN = { opacity: 1, y: 0 };
const ENTERING = { opacity: 0, y: 8 };
const LEAVING = { opacity: 0, y: -8 };

// What a view reads with useIsPresent: it is left from the moment another view is chosen
// (the focus countdown stops then, not once the fade has ended). Nothing waits on the
// leaving view's report that its own exit is done.
const presence = (isPresent: boolean): NonNullable<React.ContextType<typeof PresenceContext>> => ({
  id: "view",
  isPresent,
  register: () => () => {},
  onExitComplete: () => {},
});
const PRESENT = presence(true);
const LEFT = presence(false);

export interface ViewSwitchProps {
  /** Names the view instance: a new key switches, even back to the view that is leaving. */
  viewKey: string;
  /** The view of `viewKey`. */
  children: ReactNode;
}

export function ViewSwitch({ viewKey, children }: ViewSwitchProps) {
  // The view on screen: the chosen one, or the one still fading out.
  const [onScreen, setOnScreen] = useState(viewKey);
  const leaving = onScreen !== viewKey;
  // The leaving view is shown as it last was; the chosen one is only rendered once it enters.
  const lastShown = useRef(children);
  const chosen = useRef(viewKey);

  useLayoutEffect(() => {
    chosen.current = viewKey;
    if (!leaving) lastShown.current = children;
  });

  // One fade-out per view left; a further switch meanwhile only changes what comes next.
  useEffect(() => {
    if (!leaving) return;
    const timer = setTimeout(() => setOnScreen(chosen.current), FADE_MS);
    return () => clearTimeout(timer);
  }, [leaving, onScreen]);

  return (
    <motion.div
      key={onScreen}
      className="h-full"
      initial={ENTERING}
      animate={leaving ? LEAVING : SHOWN}
      transition={{ duration: FADE_S }}
    >
      <PresenceContext.Provider value={leaving ? LEFT : PRESENT}>{leaving ? lastShown.current : children}</PresenceContext.Provider>
    </motion.div>
  );
}
