// What a test of a built page needs: the skip rule for missing prerequisites, a static server on
// 127.0.0.1, headless Chromium with the page open, runs in the page and the comparison of a
// frame with the native one.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

export const chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";

// A missing prerequisite skips the file (status 77) unless TOOLKIT_REQUIRE_ALL_TESTS=1;
// TOOLKIT_WEB_TESTS=0 skips it always.
export function skipOrFail(why) {
  if (process.env.TOOLKIT_WEB_TESTS === "0") {
    console.log(`skipped: TOOLKIT_WEB_TESTS=0`);
    process.exit(77);
  }
  if (process.env.TOOLKIT_REQUIRE_ALL_TESTS === "1") {
    console.error(`${why} (TOOLKIT_REQUIRE_ALL_TESTS is set; TOOLKIT_WEB_TESTS=0 skips the page's tests)`);
    process.exit(1);
  }
  console.log(`skipped: ${why}`);
  process.exit(77);
}

export async function loadPuppeteer() {
  if (process.env.TOOLKIT_WEB_TESTS === "0") skipOrFail("");
  if (!fs.existsSync(chromium)) skipOrFail(`no Chromium at ${chromium} (scripts/setup.sh --web)`);
  try {
    return (await import("puppeteer-core")).default;
  } catch {
    skipOrFail("puppeteer-core is not installed (scripts/setup.sh --web)");
  }
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm" };

// Serves `root` on 127.0.0.1, on a port the system picks.
export function serve(root) {
  return new Promise((resolve) => {
    const s = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
      const file = path.join(root, name === "/" ? "index.html" : name);
      if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
      response.end(fs.readFileSync(file));
    });
    s.listen(0, "127.0.0.1", () => resolve(s));
  });
}

// Headless Chromium with the page served from `root`; errors of the page's scripts collected.
export async function openPage(puppeteer, root) {
  const server = await serve(path.resolve(root));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--mute-audio"],
  });
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // What the page asked for and did not get; the icon is the browser's own asking.
  const own = (url) => !url.endsWith("/favicon.ico");
  page.on("requestfailed", (r) => own(r.url()) && errors.push(`${r.url()}: ${r.failure()?.errorText}`));
  page.on("response", (r) => own(r.url()) && !r.ok() && errors.push(`${r.url()}: ${r.status()}`));
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "load" });
  const close = async () => {
    await browser.close();
    server.close();
  };
  return { page, errors, close };
}

// Runs a program in the page, with `files` (name: base64) put in its DOS folder first; the DOS
// folder's files named in `want` come back as base64.
export async function runInPage(page, name, args, want = [], files = {}) {
  return page.evaluate(
    async (name, args, want, files) => {
      const decoded = {};
      for (const [f, b64] of Object.entries(files))
        decoded[f] = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const r = await window.toolkit.run(name, args, decoded);
      const out = {};
      for (const f of want) {
        try {
          const bytes = r.fs.readFile("/dos/" + f);
          let s = "";
          for (let i = 0; i < bytes.length; i += 0x8000)
            s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          out[f] = btoa(s);
        } catch (e) {
          out[f] = null;
        }
      }
      return { status: r.status, output: r.output, files: out };
    },
    name, args, want, files);
}

// RGBA pixels of a PNG file, decoded by the browser.
export async function pixels(page, pngBase64) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                           { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    return { width: bitmap.width, height: bitmap.height, data: Array.from(data) };
  }, pngBase64);
}

// The page's screenshot has every pixel of the native one.
export async function assertSameFrame(page, nativePng, webPngBase64, what) {
  assert.ok(webPngBase64, `${what}: the page wrote no screenshot`);
  const a = await pixels(page, fs.readFileSync(nativePng).toString("base64"));
  const b = await pixels(page, webPngBase64);
  assert.deepEqual([b.width, b.height], [a.width, a.height], `${what}: frame size`);
  let differing = 0;
  const colours = new Set();
  for (let i = 0; i < a.data.length; i += 4) {
    colours.add((a.data[i] << 16) | (a.data[i + 1] << 8) | a.data[i + 2]);
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2])
      differing++;
  }
  assert.ok(colours.size > 2, `${what}: the native frame shows only ${colours.size} colours`);
  assert.equal(differing, 0, `${what}: ${differing} pixels differ from the native frame`);
}
