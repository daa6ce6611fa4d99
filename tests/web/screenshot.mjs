// Takes the README's picture of the playground, docs/playground.png: the page in headless
// Chromium running the colour wheel example, paused at its end with the debugger filled in.
//
//   node screenshot.mjs BUILD_WEB_DIR [OUTPUT.png]
import path from 'node:path';
import { root, startServer, startBrowser, openPage, waitForRun, waitForEnd } from './browser.mjs';

const [build, output = path.join(root, 'docs', 'playground.png')] = process.argv.slice(2);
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
} finally {
  await browser.close();
  server.stop();
}
