// The rule of the settings dialog's number fields: the value the field reports read as
// a decimal integer from its start, with the field's default for no number and for 0.

/** An optional sign and the digits that follow; anything else ends the number. */
export function readInteger(value: string, fallback: number): number {
  const read = Number.parseInt(value, 10);
  return Number.isNaN(read) || read === 0 ? fallback : read;
}
