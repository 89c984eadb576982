#pragma once
// The idle command-update pass: whenever the event loop is about to wait, the
// update handlers of every frame's command actions run (menus also update
// right before they show). Installed once at start-up.

// Installs the pass on the current thread's event dispatcher (the UI thread).
void InstallIdleUpdatePass();
// Runs one pass now (what the idle hook calls).
void RunIdleUpdatePass();
