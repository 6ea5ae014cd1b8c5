// The dashboard's task list: a line to add a task, open tasks above done ones (each part
// in the store's order, newest first), a counter of open over all tasks. Everything is
// read from and written through the task store; the list keeps no copy.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Check, ListTodo, Plus, Trash2 } from "lucide-react";
import { useTodoStore } from "../stores/todos";
import type { Todo } from "../stores/types";
import { Button } from "../kit/button";
import { Card, CardContent, CardHeader, CardTitle } from "../kit/card";
import { Input } from "../kit/input";
import { cn } from "../kit/utils";

export const TASK_NOT_SAVED = "Could not save the task";

const ROW = "grid grid-cols-[24px_1fr_24px] gap-2";
const NOTICE = "py-4 text-center text-xs text-muted-foreground";

function TaskRow({ todo }: { todo: Todo }) {
  const toggleTodo = useTodoStore((s) => s.toggleTodo);
  const removeTodo = useTodoStore((s) => s.removeTodo);
  return (
    <li
      className={cn(
        ROW,
        "group items-center rounded px-2 transition-colors hover:bg-secondary/50",
        todo.done ? "py-1 opacity-50" : "py-1.5",
      )}
    >
      <button
        type="button"
        aria-label={todo.done ? "Mark as open" : "Mark as done"}
        onClick={() => void toggleTodo(todo.id)}
        className={cn(
          "flex h-4 w-4 items-center justify-center rounded border",
          todo.done
            ? "border-white/30 bg-white/10 light:border-black light:bg-black/10"
            : "border-muted-foreground/30 hover:border-white/50 light:border-muted-foreground light:hover:border-black",
        )}
      >
        {todo.done && <Check className="h-2.5 w-2.5 text-white light:stroke-[3] light:text-black" />}
      </button>
      <span className={cn("truncate text-sm", todo.done && "line-through")}>{todo.text}</span>
      <button
        type="button"
        aria-label="Delete task"
        onClick={() => void removeTodo(todo.id)}
        className={cn("text-muted-foreground hover:text-white light:hover:text-black", !todo.done && "opacity-0 focus-visible:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100")}
      >
        <Trash2 className="h-3 w-3" />
      </button>
    </li>
  );
}

function Tasks({ todos }: { todos: Todo[] }) {
  const open = todos.filter((t) => !t.done);
  const done = todos.filter((t) => t.done);
  return (
    <ul className="max-h-72 space-y-0.5 overflow-y-auto">
      <li className={cn(ROW, "border-b border-border/50 px-2 py-1 text-[10px] text-muted-foreground")}>
        <span />
        <span>Task</span>
        <span />
      </li>
      {open.map((todo) => (
        <TaskRow key={todo.id} todo={todo} />
      ))}
      {done.length > 0 && <li role="separator" className="my-1 border-t border-border/30 pt-1" />}
      {done.map((todo) => (
        <TaskRow key={todo.id} todo={todo} />
      ))}
    </ul>
  );
}

export function TodoList() {
  const todos = useTodoStore((s) => s.todos);
  const loaded = useTodoStore((s) => s.loaded);
  const loadTodos = useTodoStore((s) => s.loadTodos);
  const addTodo = useTodoStore((s) => s.addTodo);
  const [text, setText] = useState("");
  const [notSaved, setNotSaved] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void loadTodos();
  }, [loadTodos]);

  // One add at a time: a second Enter within the first's round trip would store the line twice.
  // A line that was not stored stays in the field, so nothing typed is lost.
  const adding = useRef(false);
  const add = async () => {
    const trimmed = text.trim();
    if (!trimmed || adding.current) return;
    adding.current = true;
    let stored = false;
    try {
      stored = await addTodo(trimmed);
    } finally {
      adding.current = false;
    }
    setNotSaved(!stored);
    if (stored) setText("");
    field.current?.focus();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") void add();
  };

  const openCount = todos.filter((t) => !t.done).length;
  return (
    <Card>
      <CardHeader className="py-3">
        <CardTitle className="flex items-center gap-2 text-sm">
          <ListTodo className="h-3.5 w-3.5" /> Tasks
          {loaded && (
            <span className="ml-auto text-xs font-normal text-muted-foreground">
              {openCount}/{todos.length}
            </span>
          )}
        </CardTitle>
      </CardHeader>
      <CardContent className="pb-3 pt-0">
        <div className="mb-3 flex gap-2">
          <Input
            ref={field}
            value={text}
            placeholder="Add a task..."
            className="h-8 text-xs"
            onChange={(event) => {
              setText(event.target.value);
              setNotSaved(false);
            }}
            onKeyDown={onKeyDown}
          />
          <Button size="sm" className="h-8 px-2" aria-label="Add task" disabled={!text.trim()} onClick={() => void add()}>
            <Plus className="h-3 w-3" />
          </Button>
        </div>
        {notSaved && (
          <p role="alert" className="-mt-2 mb-2 text-xs text-destructive">
            {TASK_NOT_SAVED}
          </p>
        )}
        {!loaded ? (
          <p className={NOTICE}>Loading...</p>
        ) : todos.length === 0 ? (
          <p className={NOTICE}>No tasks yet</p>
        ) : (
          <Tasks todos={todos} />
        )}
      </CardContent>
    </Card>
  );
}
