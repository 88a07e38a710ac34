// The page's screen-reader layer, run inside the module: an off-screen live region
// kept in step with the game (the screen's name, the selected number and its tiles
// left, the progress at most every few seconds), the open dialog's title and buttons
// as real buttons that press the game's own, with the keyboard focus moved into them,
// and the browser's prefers-reduced-motion handed to the game.
/* global Module */

(function () {
  const POLL_MS = 250;
  const PROGRESS_EVERY_MS = 4000;

  const root = document.createElement("div");
  root.id = "access";
  // Off-screen, not hidden: a screen reader reads it and its buttons take focus.
  root.style.cssText = "position:absolute;left:-10000px;top:0;width:1px;height:1px;overflow:hidden";
  const live = document.createElement("div");
  live.id = "access-live";
  live.setAttribute("role", "status");
  live.setAttribute("aria-live", "polite");
  const dialog = document.createElement("div");
  dialog.id = "access-dialog";
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-modal", "true");
  dialog.setAttribute("aria-labelledby", "access-dialog-title");
  dialog.hidden = true;
  const title = document.createElement("h2");
  title.id = "access-dialog-title";
  const buttons = document.createElement("div");
  dialog.append(title, buttons);
  root.append(live, dialog);

  // The game's keys listen on the window and keep Tab and Enter from the page: keys
  // pressed on these buttons stay here (a button presses on Enter's keypress), so the
  // browser moves focus and presses them.
  dialog.addEventListener("keydown", function (e) {
    if (e.key === "Escape") return; // the game's back, which closes its dialog
    e.stopPropagation();
    if (e.key !== "Tab") return;
    // Tab wraps inside the dialog, as focus stays in a modal one.
    const list = Array.from(buttons.querySelectorAll("button"));
    if (list.length === 0) return;
    const at = list.indexOf(document.activeElement);
    if (!e.shiftKey && at === list.length - 1) {
      e.preventDefault();
      list[0].focus();
    } else if (e.shiftKey && at <= 0) {
      e.preventDefault();
      list[list.length - 1].focus();
    }
  });
  ["keyup", "keypress"].forEach(function (type) {
    dialog.addEventListener(type, function (e) {
      if (e.key !== "Escape") e.stopPropagation();
    });
  });

  let last = null;
  let dialogKey = "";
  let progressAt = -Infinity;
  let progressSaid = -1;

  function showDialog(s) {
    const key = s.dialog ? s.dialog + "\n" + s.buttons.map((b) => b.name + "=" + b.label).join("\n") : "";
    if (key === dialogKey) return;
    const opened = !dialogKey && key;
    dialogKey = key;
    dialog.hidden = !key;
    title.textContent = s.dialog || "";
    buttons.replaceChildren();
    if (!key) return;
    for (const b of s.buttons) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = b.label;
      button.dataset.name = b.name;
      button.addEventListener("click", function () {
        const pressed = Module.ccall("tesserae_web_access_press", "number", ["string"], [b.name]);
        Module.tesseraeAccessPressed = { name: b.name, pressed: pressed === 1 };
      });
      buttons.append(button);
    }
    if (opened && buttons.firstChild) buttons.firstChild.focus();
  }

  function poll() {
    let s;
    try {
      s = JSON.parse(Module.ccall("tesserae_web_access", "string", [], []));
    } catch (e) {
      return;
    }
    if (!s || !s.screen) return;
    const said = [];
    const now = performance.now();
    if (!last || s.screen !== last.screen) said.push(s.screen + " screen.");
    if (s.selectedNumber > 0 && (!last || s.selectedNumber !== last.selectedNumber || s.remaining !== last.remaining))
      said.push("Number " + s.selectedNumber + ": " + s.remaining + " left.");
    if (s.progress >= 0 && s.progress !== progressSaid && (now - progressAt >= PROGRESS_EVERY_MS || s.progress === 100)) {
      progressSaid = s.progress;
      progressAt = now;
      said.push(s.progress + "% painted.");
    }
    if (s.dialog && (!last || s.dialog !== last.dialog)) said.push(s.dialog + ". " + s.buttons.map((b) => b.label).join(", ") + ".");
    if (said.length > 0) live.textContent = said.join(" ");
    showDialog(s);
    last = s;
    Module.tesseraeAccess = s;
  }

  function reducedMotion(query) {
    Module._tesserae_web_reduced_motion(query.matches ? 1 : 0);
  }

  const started = Module.tesseraeStarted;
  Module.tesseraeStarted = function () {
    if (started) started();
    document.body.append(root);
    if (window.matchMedia) {
      const query = matchMedia("(prefers-reduced-motion: reduce)");
      reducedMotion(query);
      query.addEventListener("change", function () {
        reducedMotion(query);
      });
    }
    poll();
    setInterval(poll, POLL_MS);
  };
})();
