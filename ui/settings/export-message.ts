// The line the settings dialog shows under its export buttons.
import type { ExportResult } from "../platform/types";

/** "Exported to {path} ({size in KB, one decimal} KB)". */
export const exportedMessage = ({ path, size }: ExportResult) => `Exported to ${path} (${(size / 1024).toFixed(1)} KB)`;

/** "Export failed: " and the command's error text. */
export const exportFailedMessage = (error: unknown) => `Export failed: ${String(error)}`;
