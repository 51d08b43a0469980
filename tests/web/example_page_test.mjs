// examples/ built for the page against the installed package alone (tests/install makes the
// folder modex_add_web_page writes), in headless Chromium: the page loads with every file it
// names, lists both programs, and each one's frame is the native build's.
//
//   TOOLKIT_EXAMPLE_PAGE    the page's folder (the example's web build, page/)
//   TOOLKIT_EXAMPLE_NATIVE  the example's native build (bounce, sprites and their files)
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { assertSameFrame, loadPuppeteer, openPage, runInPage, skipOrFail } from "./browser.mjs";

const pageDir = process.env.TOOLKIT_EXAMPLE_PAGE;
const nativeDir = process.env.TOOLKIT_EXAMPLE_NATIVE;
if (!pageDir || !fs.existsSync(path.join(pageDir, "index.html")))
  skipOrFail(`the example's page is not built (${pageDir})`);
const puppeteer = await loadPuppeteer();
const work = fs.mkdtempSync(path.join(os.tmpdir(), "toolkit-example-page-"));

let opened;
before(async () => {
  assert.ok(nativeDir && fs.existsSync(path.join(nativeDir, "bounce")), `no native example in ${nativeDir}`);
  opened = await openPage(puppeteer, pageDir);
});

after(async () => {
  await opened?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test("the page loads everything it names and lists the programs", async () => {
  const listed = await opened.page.$$eval("#programs li", (items) => items.map((i) => i.textContent));
  assert.equal(listed.length, 2, `the programs listed: ${listed}`);
  assert.match(listed[0], /^bounce.*page flipping.*Keys: click the picture/);
  assert.match(listed[1], /^sprites.*SPRITES\.DAT.*Keys: any key ends/);
  // Loading a program fetches its module and every data file.
  const r = await runInPage(opened.page, "sprites", ["--fast", "--keys", "0.2:space"]);
  assert.equal(r.status, 0, `sprites in the page: ${r.output}`);
  assert.deepEqual(opened.errors, []);
});

// Native headless with pictures throughout (as the page renders), the page as fast as it can.
const CASES = [
  { program: "sprites", keys: "1:space", shot: "0.5" },
  { program: "bounce", keys: "3:space", shot: "2.5" },
];

for (const c of CASES) {
  test(`${c.program}: the page's frame is the native one`, async () => {
    const nativePng = path.join(work, `native-${c.program}.png`);
    const r0 = spawnSync(path.join(nativeDir, c.program),
                         ["--headless", "--dir", nativeDir, "--keys", c.keys, "--max-time", "10",
                          "--record-video", "/dev/null", "--screenshot", `${c.shot}:${nativePng}`],
                         { encoding: "latin1" });
    assert.equal(r0.status, 0, `native ${c.program}: ${r0.stderr}`);
    const webPng = `web-${c.program}.png`;
    const r = await runInPage(opened.page, c.program,
                              ["--fast", "--keys", c.keys, "--max-time", "10", "--screenshot", `${c.shot}:${webPng}`],
                              [webPng]);
    assert.equal(r.status, 0, `${c.program} in the page: ${r.output}`);
    await assertSameFrame(opened.page, nativePng, r.files[webPng], `${c.program} at ${c.shot} s`);
  });
}
