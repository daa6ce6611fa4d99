// Takes the README's pictures of the playground: docs/playground.png, the page in headless
// Chromium running the colour wheel example, paused at its end with the debugger filled in;
// and docs/timeline.png, the window and the debugger of the Mandelbrot example run to its end
// and gone back to a frame part of the way through, with the timeline and its R frames.
//
//   node screenshot.mjs BUILD_WEB_DIR [OUTPUT.png [TIMELINE.png]]
import path from 'node:path';
import { root, startServer, startBrowser, openPage, waitForRun, waitForEnd } from './browser.mjs';

const [build, output = path.join(root, 'docs', 'playground.png'),
       timeline = path.join(root, 'docs', 'timeline.png')] = process.argv.slice(2);
const server = await startServer(build);
const browser = await startBrowser();
try {
  const page = await openPage(browser, `${server.url}?program=examples/wheel.txt&run`);
  await page.setViewportSize({ width: 1280, height: 1180 });
  await waitForRun(page);
  await waitForEnd(page);
  await page.locator('#pause').click();
  await page.waitForTimeout(500);
  await page.screenshot({ path: output });

  await page.goto(`${server.url}?program=examples/mandelbrot.txt&run`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await waitForRun(page);
  await waitForEnd(page);
  const { count } = await page.evaluate(() => window.korvane.debugger.pause());
  await page.evaluate((c) => window.korvane.debugger.seek(c), Math.floor(count * 0.45));
  await page.evaluate(() => window.korvane.debugger.backToRedraw());
  await page.waitForTimeout(500);
  await page.locator('.screen-pane').screenshot({ path: timeline });
} finally {
  await browser.close();
  server.stop();
}
