// SPDX-License-Identifier: MIT
// Keeps the page's files, so that once it has been visited the game loads
// and plays without the network.
// - Each build's files are kept together, in a cache named by the build's
//   version (a digest of its files), and are asked for by names that carry
//   it (ZELVIK.wasm?v=...): a page only ever gets the files of its own build.
// - A build is kept only whole and only as built: each file is checked
//   against its SHA-256 as it is fetched, and one that differs (the site
//   changed while it was being fetched) leaves the build unkept, to be
//   fetched again on the next visit.
// - The page itself is asked of the network first, so that a new build is
//   met on the next visit; without the network, the kept page comes, with
//   the files of its build.
// - A new build's worker takes over as soon as it has kept its files, and
//   the caches of the builds before it are removed.
// Written by the build (cmake/Emscripten.cmake) with its version and files.
const VERSION = '@PAGE_VERSION@';
const CACHE = 'zelvik-' + VERSION;
// [name, SHA-256] of each file kept, the page's own as './'; a program's
// files say which browsers take them ('jspi': those that suspend WebAssembly
// themselves, 'no-jspi': the others), and the worker keeps its browser's.
const JSPI = typeof WebAssembly.Suspending === 'function';
const FILES = @PAGE_FILES@.filter(([, , taken]) => !taken || (taken === 'jspi') === JSPI);

const hex = buffer => [...new Uint8Array(buffer)].map(b => b.toString(16).padStart(2, '0')).join('');

async function keep() {
    const cache = await caches.open(CACHE);
    try {
        for (const [name, digest] of FILES) {
            const response = await fetch(new Request(name, { cache: 'reload' }));
            if (!response.ok)
                throw new Error(`${name}: ${response.status}`);
            const copy = response.clone();
            const seen = hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
            if (seen !== digest)
                throw new Error(`${name} is not this build's`);
            await cache.put(name, copy);
        }
    } catch (error) {
        await caches.delete(CACHE);
        throw error;
    }
}

self.addEventListener('install', event => event.waitUntil(keep().then(() => self.skipWaiting())));

self.addEventListener('activate', event => event.waitUntil((async () => {
    for (const name of await caches.keys()) {
        if (name.startsWith('zelvik-') && name !== CACHE)
            await caches.delete(name);
    }
    await self.clients.claim();
})()));

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
        return;
    if (request.mode === 'navigate') {
        event.respondWith(fetch(request).catch(async () => {
            const kept = await caches.open(CACHE).then(cache => cache.match('./'));
            return kept || Response.error();
        }));
        return;
    }
    event.respondWith(caches.match(request).then(kept => kept || fetch(request)));
});
