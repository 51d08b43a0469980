// Measures the page's sound underruns: TUNEPLAY on the demo and scroll640, 60 s each in real
// time in headless Chromium, sound running (autoplay allowed, output muted). A measurement to
// report, not a test: it prints the page's own underrun count, the frames handed to the page a
// second (only those that changed: scroll640's 70 when the run keeps real time, few of a still
// text screen) and how far the run kept ahead of what was heard.
//   node bench/web_underruns.mjs [PAGE_DIR [SECONDS]]   (default build-web/page, 60 s; npm
//                                        packages from tests/web, installed by setup.sh --web)
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const root = path.resolve(process.argv[2] ?? "build-web/page");
const seconds = Number(process.argv[3] ?? 60);
if (!(seconds > 0)) throw new Error(`SECONDS must be a positive number, not '${process.argv[3]}'`);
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
  const r = await page.evaluate(async (name, args, seconds) => {
    const t = window.toolkit;
    await t.soundReady;
    t.run(name, args);
    // The sound queued ahead of what is heard, looked at every 100 ms.
    const leads = [];
    const look = setInterval(() => t.running && t.sound.fed && leads.push(t.sound.queuedMs()), 100);
    await new Promise((r) => setTimeout(r, seconds * 1000));
    clearInterval(look);
    const dry = t.sound.dryFrames;
    const result = { underruns: t.sound.underruns, dryMs: dry === undefined ? "?" : ((dry * 1000) / t.sound.rate).toFixed(0),
                     running: t.sound.running(), path: t.sound.constructor.name,
                     framesShown: t.screen.framesShown,
                     meanLead: leads.reduce((a, b) => a + b, 0) / Math.max(1, leads.length),
                     maxLead: Math.max(0, ...leads) };
    await t.stop();
    return result;
  }, name, args, seconds);
  console.log(`${name}: ${r.underruns} underrun(s) (${r.dryMs} ms of silence) in ${seconds} s; ${(r.framesShown / seconds).toFixed(1)} new frames/s ` +
              `handed over; sound ${r.running ? "running" : "NOT running"} (${r.path}), queued ahead ` +
              `${r.meanLead.toFixed(0)} ms on average, ${r.maxLead.toFixed(0)} ms at most`);
}
await browser.close();
server.close();
