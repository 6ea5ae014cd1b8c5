// The search bar above the notes list; it renders nothing until search is built.
export function SearchBar() {
  return null;
}
