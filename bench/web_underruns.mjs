// Measures the page's sound underruns: TUNEPLAY on the demo and scroll640, 60 s each in real
// time in headless Chromium, sound running (autoplay allowed, output muted). A measurement to
// report, not a test: it prints the counts and frames shown.
//   node bench/web_underruns.mjs [PAGE_DIR]     (default build-web/page; npm packages from
//                                                tests/web, installed by scripts/setup.sh --web)
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const root = path.resolve(process.argv[2] ?? "build-web/page");
const require = createRequire(path.resolve("tests/web/package.json"));
const puppeteer = (await import(require.resolve("puppeteer-core"))).default;
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = http.createServer((q, r) => {
  const file = path.join(root, q.url === "/" ? "index.html" : decodeURIComponent(q.url));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) return r.writeHead(404).end();
  r.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
  r.end(fs.readFileSync(file));
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--mute-audio"],
});
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/`);
for (const [name, args] of [["tuneplay", ["DEMO.CMOD"]], ["scroll640", []]]) {
  const r = await page.evaluate(async (name, args) => {
    const t = window.toolkit;
    t.run(name, args);
    await new Promise((r) => setTimeout(r, 60000));
    const shown = t.screen.framesShown;
    const result = { underruns: t.sound.underruns, running: t.sound.running(), framesShown: shown };
    await t.stop();
    return result;
  }, name, args);
  console.log(`${name}: ${r.underruns} underrun(s) in 60 s (sound running: ${r.running}, frames handed to the canvas: ${r.framesShown})`);
}
await browser.close();
server.close();
