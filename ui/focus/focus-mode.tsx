// The focus view; it renders nothing until the focus timer itself is built.
export function FocusMode() {
  return null;
}
