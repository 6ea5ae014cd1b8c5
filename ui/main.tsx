// The page's script: the global error handlers first, then the application frame.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { App } from "./frame/app";
import { installGlobalHandlers } from "./frame/global-handlers";

installGlobalHandlers(window);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
