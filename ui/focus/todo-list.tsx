// The task list the dashboard holds; it renders nothing until the list itself is built.
export function TodoList() {
  return null;
}
