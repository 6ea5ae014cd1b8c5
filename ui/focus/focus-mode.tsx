// The focus view: the countdown with its ring, start/pause/reset, the chime and the
// recording of finished focus countdowns, the statistics, the ambient-sound choice,
// the quick actions and the recent sessions. The timer's state lives in the focus
// store; the view holds only the one-second interval, and only while it is shown.
import { useEffect } from "react";
import { motion, useIsPresent } from "framer-motion";
import { Brain, ChartColumn, CircleCheck, Coffee, Music, Pause, Play, RotateCcw, Timer, Zap } from "lucide-react";
import { useAppStore } from "../stores/app";
import { useFocusStore } from "../stores/focus";
import { Badge } from "../kit/badge";
import { Button } from "../kit/button";
import { Card, CardContent, CardHeader, CardTitle } from "../kit/card";
import { IconHeading } from "../kit/icon-heading";
import { cn, formatDate } from "../kit/utils";
import { countdownLengths, formatTime, tick, trackedMinutes, wholeMinutes } from "./countdown";
import { ProgressRing } from "./progress-ring";
import { AMBIENT_SOUNDS, nextAmbientSound, playChime } from "./sounds";

const TICK_MS = 1000;
const RECENT_SESSIONS = 10;

/** A countdown of one second or less still ran for its one tick. */
const ranSeconds = (seconds: number) => Math.max(1, Math.round(seconds));

function finishCountdown(): void {
  const focus = useFocusStore.getState();
  focus.setTimeRemaining(0);
  focus.setTimerState("completed");
  // A break is not focus work: only focus countdowns are recorded, with the length they ran.
  if (focus.countdown.kind === "focus") void focus.completeSession(ranSeconds(focus.countdown.seconds));
  playChime();
}

function useCountdown(): void {
  const timerState = useFocusStore((s) => s.timerState);
  // The view closes when another view is chosen, not when its fade-out has ended.
  const shown = useIsPresent();
  useEffect(() => {
    if (timerState !== "running" || !shown) return;
    // A fresh interval on every start or resume: a partly elapsed second is not counted.
    const interval = setInterval(() => {
      const next = tick(useFocusStore.getState().timeRemaining);
      if (next.finished) {
        clearInterval(interval);
        finishCountdown();
      } else {
        useFocusStore.getState().setTimeRemaining(next.remaining);
      }
    }, TICK_MS);
    return () => clearInterval(interval);
  }, [timerState, shown]);
}

function CardHeading({ icon: Icon, children }: { icon: typeof Timer; children: string }) {
  return (
    <CardHeader>
      <CardTitle className="flex items-center gap-2 text-base">
        <Icon className="h-4 w-4 text-primary" />
        {children}
      </CardTitle>
    </CardHeader>
  );
}

function Statistic({ value, label, className }: { value: string | number; label: string; className: string }) {
  return (
    <div>
      <div className={cn("text-2xl font-bold", className)}>{value}</div>
      <div className="text-[10px] text-muted-foreground">{label}</div>
    </div>
  );
}

function TimerCard() {
  const timerState = useFocusStore((s) => s.timerState);
  const timeRemaining = useFocusStore((s) => s.timeRemaining);
  const currentSession = useFocusStore((s) => s.currentSession);
  const totalToday = useFocusStore((s) => s.totalToday);
  const sessions = useFocusStore((s) => s.sessions);
  const setTimerState = useFocusStore((s) => s.setTimerState);
  const setCountdown = useFocusStore((s) => s.setCountdown);
  const settings = useAppStore((s) => s.settings);
  const { focus } = countdownLengths(settings);

  const newFocusCountdown = () => setCountdown({ kind: "focus", seconds: focus * 60 });
  const onMain = () => {
    if (timerState === "running") setTimerState("paused");
    else if (timerState === "completed") newFocusCountdown();
    else setTimerState("running");
  };

  return (
    <motion.div initial={{ opacity: 0, scale: 0.95 }} animate={{ opacity: 1, scale: 1 }} transition={{ delay: 0.1 }}>
      <Card className="relative overflow-hidden">
        <div className="absolute inset-0 bg-gradient-to-br from-purple-500/5 to-cyan-500/5" />
        <CardContent className="relative p-8">
          <div className="flex flex-col items-center">
            <div className="relative">
              <ProgressRing remaining={timeRemaining} focusMinutes={focus} />
              <div className="absolute inset-0 flex flex-col items-center justify-center">
                <span className="text-5xl font-bold tabular-nums tracking-tight">{formatTime(timeRemaining)}</span>
                <span className="text-xs text-muted-foreground">Session {currentSession}</span>
              </div>
            </div>
            {timerState === "completed" && (
              <motion.div
                initial={{ scale: 0 }}
                animate={{ scale: 1 }}
                className="mt-4 flex items-center gap-2 text-green-400 light:text-green-700"
              >
                <CircleCheck className="h-4 w-4" />
                Session Complete!
              </motion.div>
            )}
            <div className="mt-6 flex items-center gap-3">
              <Button variant="gradient" size="lg" className="w-32 gap-2" onClick={onMain}>
                {timerState === "running" ? (
                  <>
                    <Pause className="h-4 w-4" /> Pause
                  </>
                ) : timerState === "completed" ? (
                  <>
                    <RotateCcw className="h-4 w-4" /> Again
                  </>
                ) : (
                  <>
                    <Play className="h-4 w-4" /> Start
                  </>
                )}
              </Button>
              <Button variant="outline" size="icon" aria-label="Reset" onClick={newFocusCountdown}>
                <RotateCcw className="h-4 w-4" />
              </Button>
            </div>
            <div className="mt-6 grid grid-cols-3 gap-8 text-center">
              <Statistic value={totalToday} label="Today" className="text-primary" />
              <Statistic value={sessions.length} label="Total" className="text-cyan-400 light:text-cyan-700" />
              <Statistic value={trackedMinutes(sessions)} label="Tracked" className="text-green-400 light:text-green-700" />
            </div>
          </div>
        </CardContent>
      </Card>
    </motion.div>
  );
}

function AmbientSounds() {
  const ambientSound = useFocusStore((s) => s.ambientSound);
  const setAmbientSound = useFocusStore((s) => s.setAmbientSound);
  return (
    <Card>
      <CardHeading icon={Music}>Ambient Sounds</CardHeading>
      <CardContent>
        <div className="grid grid-cols-3 gap-2">
          {AMBIENT_SOUNDS.map((sound) => (
            <button
              key={sound.id}
              type="button"
              aria-pressed={ambientSound === sound.id}
              onClick={() => setAmbientSound(nextAmbientSound(ambientSound, sound.id))}
              className={cn(
                "p-3 rounded-lg text-center transition-all duration-200",
                ambientSound === sound.id
                  ? "bg-primary/20 border border-primary/30"
                  : "bg-secondary/30 hover:bg-secondary/50 border border-transparent",
              )}
            >
              <div className="text-lg">{sound.icon}</div>
              <div className="text-xs">{sound.label}</div>
            </button>
          ))}
        </div>
      </CardContent>
    </Card>
  );
}

function QuickActions() {
  const isFocusMode = useFocusStore((s) => s.isFocusMode);
  const setIsFocusMode = useFocusStore((s) => s.setIsFocusMode);
  const setCountdown = useFocusStore((s) => s.setCountdown);
  const settings = useAppStore((s) => s.settings);
  const { shortBreak } = countdownLengths(settings);
  return (
    <Card>
      <CardHeading icon={Zap}>Quick Actions</CardHeading>
      <CardContent className="space-y-2">
        <Button
          variant="outline"
          size="sm"
          className="w-full justify-start gap-2"
          onClick={() => setCountdown({ kind: "break", seconds: shortBreak * 60 })}
        >
          <Coffee className="h-4 w-4" /> Take a break (5m)
        </Button>
        <Button
          variant={isFocusMode ? "secondary" : "outline"}
          size="sm"
          className="w-full justify-start gap-2"
          onClick={() => setIsFocusMode(!isFocusMode)}
        >
          <Brain className="h-4 w-4" />
          {isFocusMode ? "Disable" : "Enable"} Focus Mode
        </Button>
      </CardContent>
    </Card>
  );
}

function RecentSessions() {
  const sessions = useFocusStore((s) => s.sessions);
  if (sessions.length === 0) return null;
  return (
    <Card>
      <CardHeading icon={ChartColumn}>Recent Sessions</CardHeading>
      <CardContent>
        <ul className="max-h-40 space-y-2 overflow-y-auto">
          {sessions.slice(0, RECENT_SESSIONS).map((session) => (
            <li key={session.id} className="flex items-center justify-between text-sm">
              <span className="text-muted-foreground">{formatDate(session.started_at)}</span>
              <Badge variant="outline" className="text-[10px]">
                {wholeMinutes(session.duration)}
              </Badge>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

export function FocusMode() {
  const loadSessions = useFocusStore((s) => s.loadSessions);
  useEffect(() => {
    void loadSessions();
  }, [loadSessions]);
  useCountdown();

  return (
    <div className="h-full space-y-8 overflow-y-auto p-6">
      <motion.div initial={{ opacity: 0, y: -10 }} animate={{ opacity: 1, y: 0 }}>
        <IconHeading icon={Timer} iconClassName="h-6 w-6 text-primary">
          <h1 className="text-2xl font-bold">Focus Mode</h1>
        </IconHeading>
        <p className="text-muted-foreground">Deep work. No distractions.</p>
      </motion.div>
      <div className="grid grid-cols-1 gap-6 lg:grid-cols-2">
        <TimerCard />
        <motion.div
          initial={{ opacity: 0, y: 20 }}
          animate={{ opacity: 1, y: 0 }}
          transition={{ delay: 0.2 }}
          className="space-y-4"
        >
          <AmbientSounds />
          <QuickActions />
          <RecentSessions />
        </motion.div>
      </div>
    </div>
  );
}
