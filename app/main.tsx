import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createBrowserRouter } from "react-router";
import { RouterProvider } from "react-router/dom";
import { tokenStore } from "@front/core/stores/TokenStore";
import { pageFolderOf, preloadPage, routes } from "./routes";
import "./index.css";

// The start page forwards at once, so the screen to load first is where it forwards to.
const folder = pageFolderOf(location.pathname) || (tokenStore.getAccessToken() ? "track" : "signin");

// The first screen's module comes before the first render (the page's first frame covers the wait),
// so it is drawn as soon as its data is there rather than after a loading fallback.
void preloadPage(folder)
  .catch(() => undefined)
  .then(() => {
    const router = createBrowserRouter(routes);
    createRoot(document.getElementById("root")!).render(
      <StrictMode>
        <RouterProvider router={router} />
      </StrictMode>,
    );
  });
