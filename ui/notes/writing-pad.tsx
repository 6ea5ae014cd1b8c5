// The writing pad view; it renders nothing until the pad itself is built.
export function WritingPad() {
  return null;
}
