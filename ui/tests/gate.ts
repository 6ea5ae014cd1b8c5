// What the tests hold a step of the program with.

/** A promise and the function that settles it: a test holds an answer of the host until it opens. */
export function gate() {
  let open = () => {};
  const opened = new Promise<void>((done) => (open = done));
  return { open, opened };
}
