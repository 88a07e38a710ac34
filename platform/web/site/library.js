// JavaScript the game's wasm links against. SDL2's audio calls two of Emscripten's
// library functions from its own JavaScript; naming them as dependencies here
// brings them in (the SDL2 port, which cannot be used offline, would do the same).
mergeInto(LibraryManager.library, {
  tesserae_web_link_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  tesserae_web_link_sdl_helpers: function () {},
});
