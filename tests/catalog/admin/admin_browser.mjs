// Drives the admin page in Debian's headless Chromium as a person would on a phone-sized
// screen: sign in, add a source, test it, see its import, search. Exits non-zero with the
// step that failed. Arguments: BASE_URL PASSWORD TORZNAB_URL APIKEY SCREENSHOT.
import { chromium } from 'playwright-core';

const [base, password, torznab, apikey, screenshot] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 412, height: 915 } });
page.setDefaultTimeout(60_000);

async function expectText(selector, text, step) {
  const shown = await page.textContent(selector);
  if (!shown || !shown.includes(text)) {
    console.error(`${step}: expected "${text}" in ${selector}, saw: ${shown}`);
    await page.screenshot({ path: screenshot, fullPage: true });
    await browser.close();
    process.exit(1);
  }
  console.log(`${step}: ok`);
}

try {
  await page.goto(`${base}/admin`);
  await page.fill('input[name=password]', 'not the password');
  await page.click('button[type=submit]');
  await expectText('body', 'Неверный пароль', 'a wrong password is refused');

  await page.goto(`${base}/admin`);
  await page.fill('input[name=password]', password);
  await Promise.all([page.waitForURL(`${base}/admin`), page.click('button[type=submit]')]);
  await expectText('body', 'Источников нет', 'signed in');

  await page.fill('#add-source input[name=name]', 'home');
  await page.fill('#add-source input[name=torznab]', torznab);
  await page.fill('#add-source input[name=apikey]', apikey);
  await Promise.all([page.waitForNavigation(), page.click('#add-source button')]);
  await expectText('#message', 'Источник «home» добавлен', 'source added');
  if ((await page.content()).includes(apikey)) throw new Error('the page shows the API key');

  await Promise.all([page.waitForNavigation(), page.click('#sources form[action="/admin/sources/test"] button')]);
  await expectText('#message', '«home»: отвечает (Домашний индексатор)', 'source tested');

  // The import the new source set off: reload until its row shows what it stored.
  let row = '';
  for (let attempt = 0; attempt < 120 && !row.includes('раздач'); ++attempt) {
    await page.goto(`${base}/admin`);
    row = (await page.textContent('#sources')) ?? '';
    if (!row.includes('раздач')) await page.waitForTimeout(500);
  }
  await expectText('#sources', 'раздач: 3', 'import result shown');

  await page.fill('form[action="/admin"] input[name=q]', 'дюна');
  await Promise.all([page.waitForNavigation(), page.click('form[action="/admin"] button')]);
  await expectText('body', 'Дюна: Часть вторая / Dune: Part Two', 'search shows the grouped title');
  await page.screenshot({ path: screenshot, fullPage: true });
} catch (error) {
  console.error(`failed: ${error.message}`);
  await page.screenshot({ path: screenshot, fullPage: true }).catch(() => {});
  await browser.close();
  process.exit(1);
}
await browser.close();
